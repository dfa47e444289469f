// The URL handling that the fetch does before libcurl sees an address.
#pragma once

#include <string>
#include <string_view>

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
