// Character units: how the bytes of a Text group under each code page.
//
// Every text operation that walks a Text character by character asks these
// helpers where the unit at a position ends. A walk begins at an origin (the
// first byte, or the start position of a forward search) and the units are
// counted from there, so the same byte can be a unit start in one walk and a
// second byte in another.
#pragma once

#include <cstddef>
#include <string_view>

#include "primitives/text/text.h"

namespace lumivex::units {

inline unsigned char ByteAt(std::string_view s, std::size_t i) {
  return static_cast<unsigned char>(s[i]);
}

inline bool IsUtf8Continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// How many continuation bytes a UTF-8 lead byte asks for; 0 for a byte that
// leads no sequence (ASCII, continuation bytes, C0, C1, F5-FF).
inline std::size_t Utf8TrailCount(unsigned char byte) {
  if (byte >= 0xC2 && byte <= 0xDF) return 1;
  if (byte >= 0xE0 && byte <= 0xEF) return 2;
  if (byte >= 0xF0 && byte <= 0xF4) return 3;
  return 0;
}

// Length of the unit that starts at `i` (i < s.size()) in a walk over `s`.
// A lead byte whose sequence is cut short by the end of `s` or by a byte that
// is not a continuation byte is a one-byte unit.
inline std::size_t Utf8UnitLength(std::string_view s, std::size_t i) {
  const std::size_t trail = Utf8TrailCount(ByteAt(s, i));
  if (trail == 0 || i + trail >= s.size()) return 1;
  for (std::size_t k = 1; k <= trail; ++k) {
    if (!IsUtf8Continuation(ByteAt(s, i + k))) return 1;
  }
  return trail + 1;
}

// A byte of 0x80 or above takes the next byte with it; at the very end it is
// an incomplete unit of one byte.
inline std::size_t DoubleByteUnitLength(std::string_view s, std::size_t i) {
  return (ByteAt(s, i) >= 0x80 && i + 1 < s.size()) ? 2 : 1;
}

inline std::size_t UnitLength(CodePage page, std::string_view s, std::size_t i) {
  return page == CodePage::Utf8 ? Utf8UnitLength(s, i) : DoubleByteUnitLength(s, i);
}

// Whether byte `i` starts a unit in a UTF-8 walk over `s` that began at
// `origin` (origin <= i < s.size()). Every byte that is not a continuation
// byte starts a unit; a continuation byte does unless a complete sequence led
// from at most three bytes before it (and not before the origin) covers it.
// So the answer needs no walk from the origin, only a look at a few bytes.
inline bool IsUtf8UnitStart(std::string_view s, std::size_t origin, std::size_t i) {
  if (!IsUtf8Continuation(ByteAt(s, i))) return true;
  const std::size_t lowest = i - origin >= 3 ? i - 3 : origin;
  for (std::size_t j = i; j > lowest;) {
    --j;
    const unsigned char byte = ByteAt(s, j);
    if (IsUtf8Continuation(byte)) continue;
    // `j` is the nearest unit start before `i`; it covers `i` only when its
    // sequence reaches `i` and is complete.
    const std::size_t trail = Utf8TrailCount(byte);
    return !(trail >= i - j && Utf8UnitLength(s, j) == trail + 1);
  }
  return true;
}

// The full-width space of each code page: U+3000 in UTF-8, A1 A1 in GBK.
inline constexpr std::string_view kUtf8FullWidthSpace = "\xE3\x80\x80";
inline constexpr std::string_view kDoubleByteFullWidthSpace = "\xA1\xA1";

}  // namespace lumivex::units
