// The extension of the file an address names, which decides how a reference
// is fetched and kept (a frame showing a picture, a script string naming a
// stylesheet, a module string naming a font).
#pragma once

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

#include "primitives/text/ascii.h"

namespace lumivex {

// The extension of the last segment of `address`, in lower case and without
// its dot; empty when that segment has none. Query and fragment are no part of it.
inline std::string FileExtensionOf(std::string_view address) {
  address = address.substr(0, address.find_first_of("?#"));
  const std::size_t dot = address.rfind('.');
  if (dot == std::string_view::npos || address.find('/', dot) != std::string_view::npos) return {};
  return ascii::Lowered(address.substr(dot + 1));
}

// Whether `extension` (lower case) is one of `known`.
template <std::size_t N>
bool IsOneOf(const std::string& extension, const std::array<const char*, N>& known) {
  return !extension.empty() &&
         std::any_of(known.begin(), known.end(), [&](const char* listed) { return extension == listed; });
}

}  // namespace lumivex
