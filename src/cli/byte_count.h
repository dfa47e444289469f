// Byte counts as users write them on the command line: "500000", "64K", "8M", "1G".
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace lumivex::cli {

// Digits with an optional suffix K, M or G (either case) meaning 2^10, 2^20,
// 2^30; nothing for anything else, zero, or a count past 2^64 - 1.
std::optional<std::uint64_t> ParseByteCount(std::string_view text);

}  // namespace lumivex::cli
