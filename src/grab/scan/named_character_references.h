// The table of HTML's named character references.
#pragma once

#include <optional>
#include <string_view>

namespace lumivex {

// The longest name is 32 bytes with its ";".
inline constexpr std::size_t kLongestReferenceName = 32;

// The text (UTF-8) of the named reference `name` ("amp;", "nbsp", "NotEqualTilde;"),
// without its "&"; nullopt when HTML knows no such name.
std::optional<std::string_view> NamedReferenceText(std::string_view name);

}  // namespace lumivex
