#include "grab/scan/character_references.h"

#include <algorithm>
#include <array>
#include <optional>

#include "grab/scan/named_character_references.h"
#include "primitives/text/ascii.h"
#include "primitives/text/code_points.h"

namespace lumivex {
namespace {

// What HTML makes of the numbers 0x80 to 0x9F: the characters windows-1252
// has there (0 where it has none, and the number stands for itself).
constexpr std::array<char16_t, 32> kWindows1252 = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

char32_t NumericCharacter(std::uint32_t value) {
  if (value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0xFFFD;
  if (value >= 0x80 && value <= 0x9F && kWindows1252[value - 0x80] != 0) return kWindows1252[value - 0x80];
  return value;
}

struct Reference {
  std::string text;        // what it stands for, in UTF-8
  std::size_t length = 0;  // bytes after the "&"; 0: no reference
};

// "#" digits [";"] or "#x" hex digits [";"], just after "&".
Reference Numeric(std::string_view rest) {
  const bool hex = rest.size() > 1 && (rest[1] == 'x' || rest[1] == 'X');
  std::size_t at = hex ? 2 : 1;
  const std::size_t digitsStart = at;
  std::uint32_t value = 0;
  for (; at < rest.size(); ++at) {
    const char c = rest[at];
    const int digit = hex ? ascii::HexValue(c) : ascii::IsDigit(c) ? c - '0' : -1;
    if (digit < 0) break;
    // Past the range it stays past.
    value = value > 0x10FFFF ? value : value * (hex ? 16 : 10) + static_cast<std::uint32_t>(digit);
  }
  if (at == digitsStart) return {};
  if (at < rest.size() && rest[at] == ';') ++at;
  Reference reference;
  AppendUtf8(reference.text, NumericCharacter(value));
  reference.length = at;
  return reference;
}

// The longest name of the table that `rest` begins with. In an attribute, a
// name without ";" that "=" or a letter or digit follows is no reference.
Reference Named(std::string_view rest) {
  std::size_t run = 0;
  while (run < rest.size() && run < kLongestReferenceName && ascii::IsAlnum(rest[run])) ++run;
  if (run < rest.size() && rest[run] == ';') ++run;
  for (std::size_t length = run; length > 0; --length) {
    const std::optional<std::string_view> text = NamedReferenceText(rest.substr(0, length));
    if (!text) continue;
    if (rest[length - 1] != ';' && length < rest.size() &&
        (rest[length] == '=' || ascii::IsAlnum(rest[length]))) {
      return {};
    }
    return {std::string(*text), length};
  }
  return {};
}

Reference ReferenceAt(std::string_view rest) {
  if (rest.empty()) return {};
  if (rest[0] == '#') return Numeric(rest);
  if (!ascii::IsAlnum(rest[0])) return {};
  return Named(rest);
}

// Walks `raw` as HTML decodes it: calls take(at, decoded) for each reference,
// at the position of its "&", and for each byte that stands as it is. Every
// decoding below is this one walk, so the text and its way back always agree.
template <typename Take>
void WalkDecoding(std::string_view raw, Take&& take) {
  for (std::size_t at = 0; at < raw.size();) {
    if (raw[at] == '&') {
      const Reference reference = ReferenceAt(raw.substr(at + 1));
      if (reference.length > 0) {
        take(at, std::string_view(reference.text));
        at += 1 + reference.length;
        continue;
      }
    }
    take(at, raw.substr(at, 1));
    ++at;
  }
}

}  // namespace

DecodedText Undecoded(std::string_view raw, std::size_t offset) {
  DecodedText text;
  text.text = raw;
  text.rawOffset.reserve(raw.size() + 1);
  for (std::size_t at = 0; at <= raw.size(); ++at) text.rawOffset.push_back(offset + at);
  return text;
}

DecodedText DecodeCharacterReferences(const DecodedText& in) {
  DecodedText decoded;
  decoded.text.reserve(in.text.size());
  decoded.rawOffset.reserve(in.text.size() + 1);
  WalkDecoding(in.text, [&](std::size_t at, std::string_view piece) {
    decoded.text += piece;
    decoded.rawOffset.insert(decoded.rawOffset.end(), piece.size(), in.rawOffset[at]);
  });
  decoded.rawOffset.push_back(in.rawOffset[in.text.size()]);
  return decoded;
}

DecodedText DecodeCharacterReferences(std::string_view raw, std::size_t offset) {
  return DecodeCharacterReferences(Undecoded(raw, offset));
}

std::string DecodedCharacterReferences(std::string_view raw) {
  // Measured first: an escaped document decodes to much less than its raw
  // size, and the text is held whole while it is scanned.
  std::size_t size = 0;
  WalkDecoding(raw, [&](std::size_t, std::string_view piece) { size += piece.size(); });
  std::string text;
  text.reserve(size);
  WalkDecoding(raw, [&](std::size_t, std::string_view piece) { text += piece; });
  return text;
}

void PutBackInRaw(std::string_view raw, std::size_t offset, std::vector<std::size_t*> positions) {
  std::sort(positions.begin(), positions.end(), [](const std::size_t* a, const std::size_t* b) { return *a < *b; });
  auto next = positions.begin();
  std::size_t decodedAt = 0;
  WalkDecoding(raw, [&](std::size_t at, std::string_view piece) {
    decodedAt += piece.size();
    for (; next != positions.end() && **next < decodedAt; ++next) **next = offset + at;
  });
  // One past the decoded text is one past the raw text.
  for (; next != positions.end(); ++next) **next = offset + raw.size();
}

}  // namespace lumivex
