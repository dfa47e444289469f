// The attributes in which lazy loaders keep an element's picture until it is
// shown: copied into src, srcset or a background at run time, so a copy that
// leaves them loads from the server.
#pragma once

#include <string_view>

#include "grab/scan/collectors.h"

namespace lumivex {

// data-src, data-original, data-lazy-src, data-lazy, data-srcset,
// data-lazy-srcset, data-bg, data-background, data-background-image.
bool IsLazyLoadingAttribute(std::string_view name);

// The addresses of such an attribute, for the image pass: a srcset for the
// names ending in "srcset", the url() values of a value holding "url(", else
// the value as one address when it looks like one (a "." or "/" in it, no
// white space: data-lazy="true" is a flag).
void RecordLazyLoadingValue(const ScannedPage& page, const HtmlAttribute& attribute, const ScanContext& scan,
                            Sites& sites);

}  // namespace lumivex
