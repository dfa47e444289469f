// The parts of a Content-Type header value that decide how a body is read:
// its MIME type and its charset parameter.
//
// Parsed the way browsers parse a MIME type: HTTP white space trimmed around
// the value, "type/subtype" of token characters (anything else makes the
// whole value unusable), then ";"-separated parameters whose names are
// matched without regard to case; a value may be a quoted string (with
// backslash escapes) and the first occurrence of a name wins.
#pragma once

#include <string_view>

#include "primitives/text/text.h"

namespace lumivex {

struct ContentType {
  // "type/subtype" in lower-case ASCII without parameters ("text/html");
  // empty when the value is empty or no MIME type.
  Text mimeType;
  // The charset parameter as written, unquoted ("GBK", "utf-8"); empty when
  // there is none or the MIME type is unusable.
  Text charset;
};

ContentType ParseContentType(std::string_view headerValue);

}  // namespace lumivex
