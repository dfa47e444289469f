// Whether a page declares the GB family of character sets in its meta tags.
#pragma once

#include <string_view>

#include "primitives/text/text.h"

namespace lumivex {

// "GBK" when the first charset declaration of a meta tag names gb2312, gbk or
// gb18030; "UTF" for any other value or none.
Text DetectPageCharset(std::string_view page);
inline Text DetectPageCharset(const Text& page) { return DetectPageCharset(page.view()); }

}  // namespace lumivex
