// Text values, cutting, spaces, case, number conversions and the text list.
// The searches and the replacement live in text_search.cpp.
#include "primitives/text/text.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "primitives/text/ascii.h"
#include "primitives/text/char_units.h"
#include "primitives/text/simd_scan.h"

namespace lumivex {

namespace {

std::atomic<CodePage> g_code_page{CodePage::Utf8};

std::size_t CutAtZero(std::string_view bytes) {
  const void* zero = std::memchr(bytes.data(), 0, bytes.size());
  return zero ? static_cast<std::size_t>(static_cast<const char*>(zero) - bytes.data())
              : bytes.size();
}

bool IsSpaceUnit(CodePage page, std::string_view unit) {
  if (unit == " ") return true;
  return unit == (page == CodePage::Utf8 ? units::kUtf8FullWidthSpace
                                         : units::kDoubleByteFullWidthSpace);
}

// Under UTF-8 a space byte and the lead E3 of U+3000 are never inside another
// unit, and E3 80 80 is always a complete unit, so spaces can be found byte by
// byte without a walk.
bool IsUtf8SpaceAt(std::string_view s, std::size_t i) {
  return s[i] == ' ' || s.substr(i, 3) == units::kUtf8FullWidthSpace;
}

Text RemoveSpacesUtf8(std::string_view s) {
  std::string out;
  out.resize(s.size());
  const std::size_t kept = simd::CopyWithoutSpaces(s, out.data());
  out.resize(kept);
  return Text::FromOwnedBytesUpToZero(std::move(out));
}

Text RemoveSpacesDoubleByte(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    const std::size_t length = units::DoubleByteUnitLength(s, i);
    const std::string_view unit = s.substr(i, length);
    if (!IsSpaceUnit(CodePage::DoubleByte, unit)) out += unit;
    i += length;
  }
  return Text::FromOwnedBytesUpToZero(std::move(out));
}

std::string_view TrimUtf8(std::string_view s) {
  std::size_t begin = 0;
  while (begin < s.size() && IsUtf8SpaceAt(s, begin)) begin += s[begin] == ' ' ? 1 : 3;
  std::size_t end = s.size();
  while (end > begin) {
    if (s[end - 1] == ' ') {
      end -= 1;
    } else if (end - begin >= 3 && s.substr(end - 3, 3) == units::kUtf8FullWidthSpace) {
      end -= 3;
    } else {
      break;
    }
  }
  return s.substr(begin, end - begin);
}

// Double-byte units cannot be told apart from the end, so the walk notes where
// the final run of space units begins.
std::string_view TrimDoubleByte(std::string_view s) {
  std::size_t begin = 0;
  while (begin < s.size()) {
    const std::size_t length = units::DoubleByteUnitLength(s, begin);
    if (!IsSpaceUnit(CodePage::DoubleByte, s.substr(begin, length))) break;
    begin += length;
  }
  std::size_t run_start = s.size();
  for (std::size_t i = begin; i < s.size();) {
    const std::size_t length = units::DoubleByteUnitLength(s, i);
    if (IsSpaceUnit(CodePage::DoubleByte, s.substr(i, length))) {
      if (run_start == s.size()) run_start = i;
    } else {
      run_start = s.size();
    }
    i += length;
  }
  return s.substr(begin, run_start - begin);
}

// Full-width forms of UTF-8 as ASCII: U+FF01-U+FF5E (EF BC 81 - EF BD 9E) are
// 0x21-0x7E and U+3000 is a space. Their lead bytes always start a unit.
std::string FullWidthToAsciiUtf8(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    const std::size_t length = units::Utf8UnitLength(s, i);
    if (length == 3) {
      const unsigned char b1 = units::ByteAt(s, i + 1);
      const unsigned char b2 = units::ByteAt(s, i + 2);
      const unsigned int code = ((units::ByteAt(s, i) & 0x0Fu) << 12) | ((b1 & 0x3Fu) << 6) | (b2 & 0x3Fu);
      if (code >= 0xFF01 && code <= 0xFF5E) {
        out += static_cast<char>(code - 0xFF01 + 0x21);
        i += 3;
        continue;
      }
      if (code == 0x3000) {
        out += ' ';
        i += 3;
        continue;
      }
    }
    out.append(s.substr(i, length));
    i += length;
  }
  return out;
}

// The double-byte full-width forms: A3 A1-A3 FE are 0x21-0x7E, A1 A1 a space,
// A1 AB a tilde and A1 EE / A1 EF an asterisk. An incomplete final unit ends
// the text.
std::string FullWidthToAsciiDoubleByte(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    const unsigned char lead = units::ByteAt(s, i);
    if (lead < 0x80) {
      out += static_cast<char>(lead);
      ++i;
      continue;
    }
    if (i + 1 >= s.size()) break;
    const unsigned char second = units::ByteAt(s, i + 1);
    if (lead == 0xA3 && second >= 0xA1 && second <= 0xFE) {
      out += static_cast<char>(second - 0x80);
    } else if (lead == 0xA1 && second == 0xA1) {
      out += ' ';
    } else if (lead == 0xA1 && second == 0xAB) {
      out += '~';
    } else if (lead == 0xA1 && (second == 0xEE || second == 0xEF)) {
      out += '*';
    } else {
      out.append(s.substr(i, 2));
    }
    i += 2;
  }
  return out;
}

// C's atoi without its undefined overflow: the value wraps modulo 2^32.
std::int32_t ParseLikeAtoi(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || (s[i] >= '\t' && s[i] <= '\r'))) ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
    negative = s[i] == '-';
    ++i;
  }
  std::uint32_t value = 0;
  for (; i < s.size() && ascii::IsDigit(s[i]); ++i) {
    value = value * 10u + static_cast<std::uint32_t>(s[i] - '0');
  }
  if (negative) value = 0u - value;
  return static_cast<std::int32_t>(value);
}

}  // namespace

void SetCodePage(CodePage page) { g_code_page.store(page, std::memory_order_relaxed); }
CodePage CurrentCodePage() { return g_code_page.load(std::memory_order_relaxed); }

Text Text::FromBytesUpToZero(std::string_view bytes) {
  Text text;
  text.bytes_.assign(bytes.substr(0, CutAtZero(bytes)));
  return text;
}

Text Text::FromOwnedBytesUpToZero(std::string&& bytes) {
  Text text;
  text.bytes_ = std::move(bytes);
  text.bytes_.resize(CutAtZero(text.bytes_));
  return text;
}

int TextLength(const Text& text) { return text.Length(); }

Text LeftPart(const Text& text, int count) {
  if (count <= 0) return {};
  return Text::FromBytesUpToZero(text.view().substr(0, static_cast<std::size_t>(count)));
}

Text RightPart(const Text& text, int count) {
  if (count <= 0) return {};
  const std::size_t size = text.view().size();
  const std::size_t keep = std::min(size, static_cast<std::size_t>(count));
  return Text::FromBytesUpToZero(text.view().substr(size - keep));
}

Text MidPart(const Text& text, int start, int count) {
  if (count <= 0 || start < 1 || start > text.Length()) return {};
  return Text::FromBytesUpToZero(
      text.view().substr(static_cast<std::size_t>(start) - 1, static_cast<std::size_t>(count)));
}

Text RemoveSpaces(const Text& text) {
  return CurrentCodePage() == CodePage::Utf8 ? RemoveSpacesUtf8(text.view())
                                             : RemoveSpacesDoubleByte(text.view());
}

Text TrimSpaces(const Text& text) {
  return Text::FromBytesUpToZero(CurrentCodePage() == CodePage::Utf8 ? TrimUtf8(text.view())
                                                                     : TrimDoubleByte(text.view()));
}

Text ToLowerCase(const Text& text) {
  std::string out(text.str());
  if (CurrentCodePage() == CodePage::Utf8) {
    // Letters A-Z are ASCII bytes, which are units of their own in UTF-8.
    for (char& c : out) c = ascii::Lower(c);
  } else {
    for (std::size_t i = 0; i < out.size();) {
      out[i] = ascii::Lower(out[i]);
      i += units::DoubleByteUnitLength(out, i);
    }
  }
  return Text::FromOwnedBytesUpToZero(std::move(out));
}

std::int32_t TextToInt(const Text& text) {
  const std::string ascii = CurrentCodePage() == CodePage::Utf8
                                ? FullWidthToAsciiUtf8(text.view())
                                : FullWidthToAsciiDoubleByte(text.view());
  return ParseLikeAtoi(ascii);
}

Text NumberToText(double number) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.13g", number);
  return Text(buffer);
}

Text BytesToText(const Bytes& bytes) { return Text::FromBytesUpToZero(bytes.view()); }

Bytes TextToBytes(const Text& text) { return Bytes(text.str()); }

Text ConcatText(const Text& a, const Text& b) { return a + b; }
Text ConcatText(const Text& a, const Text& b, const Text& c) { return a + b + c; }
Text ConcatText(const Text& a, const Text& b, const Text& c, const Text& d) {
  return a + b + c + d;
}

bool TextEquals(const Text& a, const Text& b) { return a == b; }

const Text& TextList::operator[](int index) const {
  if (index < 1 || index > Count()) {
    std::fprintf(stderr, "fatal: TextList index %d is outside 1..%d\n", index, Count());
    std::fflush(stderr);
    std::abort();
  }
  return items_[static_cast<std::size_t>(index) - 1];
}

}  // namespace lumivex
