// Vectorised byte scans behind the text operations (SSE2 on x86-64, with a
// portable fallback elsewhere).
#pragma once

#include <cstddef>
#include <string_view>

namespace lumivex::simd {

// Copies `s` to `out` without the byte 0x20 and without the UTF-8 full-width
// space E3 80 80; returns how many bytes were written (at most s.size()).
std::size_t CopyWithoutSpaces(std::string_view s, char* out);

// Walks double-byte units of `s` from the unit start `from` up to `target`
// and returns the first unit start at or after `target` (equal to `target`
// exactly when a unit starts there).
std::size_t WalkDoubleByteUnits(std::string_view s, std::size_t from, std::size_t target);

}  // namespace lumivex::simd
