// A short, fixed hash of an address, the same on every machine and run.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace lumivex {

// FNV-1a, 64 bits, over the bytes.
std::uint64_t Fnv1a64(std::string_view bytes);

// Fnv1a64 as 16 small hexadecimal digits.
std::string ShortHash(std::string_view bytes);

}  // namespace lumivex
