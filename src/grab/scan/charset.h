// Whether a page declares the GB family of character sets in its meta tags.
#pragma once

#include <string_view>

#include "primitives/text/charset_conversion.h"
#include "primitives/text/text.h"

namespace lumivex {

// "GBK" when the first charset declaration of a meta tag names gb2312, gbk or
// gb18030; "UTF" for any other value or none.
Text DetectPageCharset(std::string_view page);
inline Text DetectPageCharset(const Text& page) { return DetectPageCharset(page.view()); }

// The character set the page's text is read in: GBK for the GB family, else UTF-8.
Charset PageCharset(std::string_view page);

// A stylesheet's: the GB family when its @charset names one, UTF-8 when it
// names another; without @charset, that of the document that links it.
Charset StylesheetCharset(std::string_view stylesheet, Charset linkedFrom);

}  // namespace lumivex
