// The URL handling that the fetch does before libcurl sees an address.
#pragma once

#include <string>
#include <string_view>

#include "primitives/text/charset_conversion.h"

namespace lumivex {

// An absolute address as read from a document (UTF-8), written as a browser
// requests it. Path: bytes of 0x80 and above (the UTF-8 of its characters),
// white space, control bytes and " < > ` { } percent-encoded. Query: first
// written in `queryCharset` (a character it lacks is sent as "&#N;"), then
// its bytes of 0x80 and above, white space, control bytes and " ' < >
// percent-encoded. Fragment: as the path, less { }. Scheme and host stay as
// they are; "%" stays, so an address encoded already comes back unchanged.
std::string EncodeAddress(std::string_view url, Charset queryCharset);

}  // namespace lumivex

namespace lumivex::detail {

// The scheme of an absolute URL ("scheme://..."), in lower case; empty when
// the text does not start with one (a bare "host/path", say).
std::string UrlScheme(std::string_view url);

// The address as it is to be requested: the fragment cut off, and every
// space, control byte and byte of 0x80 or above after the host percent-encoded
// (libcurl refuses a space and would send high bytes raw). The scheme and host
// stay as they are; existing %xx escapes are kept.
std::string PrepareUrlForRequest(std::string_view url);

}  // namespace lumivex::detail
