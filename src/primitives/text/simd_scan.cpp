#include "primitives/text/simd_scan.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace lumivex::simd {

namespace {

constexpr unsigned char kFullWidthLead = 0xE3;

// Handles the byte at `i`: drops a space or a whole E3 80 80, copies anything
// else. Returns the index after what it consumed.
inline std::size_t CopyOneUnlessSpace(std::string_view s, std::size_t i, char* out,
                                      std::size_t& written) {
  const unsigned char byte = static_cast<unsigned char>(s[i]);
  if (byte == kFullWidthLead && i + 2 < s.size() && static_cast<unsigned char>(s[i + 1]) == 0x80 &&
      static_cast<unsigned char>(s[i + 2]) == 0x80) {
    return i + 3;
  }
  out[written] = static_cast<char>(byte);
  written += byte != ' ';
  return i + 1;
}

}  // namespace

std::size_t CopyWithoutSpaces(std::string_view s, char* out) {
  std::size_t i = 0;
  std::size_t written = 0;
#if defined(__SSE2__)
  const __m128i space = _mm_set1_epi8(' ');
  const __m128i lead = _mm_set1_epi8(static_cast<char>(kFullWidthLead));
  while (i + 16 <= s.size()) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s.data() + i));
    const unsigned spaces = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, space)));
    const unsigned leads = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, lead)));
    if ((spaces | leads) == 0) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + written), block);
      i += 16;
      written += 16;
      continue;
    }
    if (leads == 0) {
      // Only plain spaces: write every byte, advance past all but spaces.
      for (std::size_t k = 0; k < 16; ++k) {
        const char byte = s[i + k];
        out[written] = byte;
        written += byte != ' ';
      }
      i += 16;
      continue;
    }
    // A full-width space may reach past the block; the next block starts after it.
    const std::size_t block_end = i + 16;
    while (i < block_end) i = CopyOneUnlessSpace(s, i, out, written);
  }
#endif
  while (i < s.size()) i = CopyOneUnlessSpace(s, i, out, written);
  return written;
}

std::size_t WalkDoubleByteUnits(std::string_view s, std::size_t from, std::size_t target) {
  const auto unit_length = [&](std::size_t i) {
    return static_cast<unsigned char>(s[i]) >= 0x80 && i + 1 < s.size() ? 2 : 1;
  };
  std::size_t i = from;
  while (i < target) {
#if defined(__SSE2__)
    // ASCII bytes are units of their own: skip them sixteen at a time up to
    // the next byte of 0x80 or above.
    if (target - i >= 16) {
      const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s.data() + i));
      const unsigned high = static_cast<unsigned>(_mm_movemask_epi8(block));
      if (high == 0) {
        i += 16;
        continue;
      }
      i += static_cast<std::size_t>(__builtin_ctz(high));
    }
#endif
    i += unit_length(i);
  }
  return i;
}

}  // namespace lumivex::simd
