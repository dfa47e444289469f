// Removal of "." and ".." segments from an address.
#pragma once

#include <string>
#include <string_view>

#include "primitives/text/text.h"

namespace lumivex {

// The path with its dot segments removed, by the algorithm of RFC 3986
// (section 5.2.4): "." segments go, each ".." takes the segment before it
// with it, and a ".." at the top stays at the top.
std::string RemoveDotSegments(std::string_view path);

// The address with the dot segments of its path removed; scheme, host, query
// and fragment stay as they are. An address without "://" is taken as a path.
Text WithoutDotSegments(const Text& address);

}  // namespace lumivex
