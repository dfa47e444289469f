// What a fuzz check reports about one input.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace lumivex::fuzz {

// Nothing when the input kept every rule; otherwise the first rule it broke,
// in words, with the bytes that broke it.
using Fault = std::optional<std::string>;

// Bytes outside printable ASCII as \xNN, cut after `limit` bytes, so that a
// fault message stays one readable line.
std::string Printable(std::string_view bytes, std::size_t limit = 160);

}  // namespace lumivex::fuzz
