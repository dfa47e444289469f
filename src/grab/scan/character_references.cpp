#include "grab/scan/character_references.h"

#include <array>
#include <utility>

namespace lumivex {
namespace {

constexpr std::array<std::pair<std::string_view, char>, 5> kNamed = {
    {{"quot;", '"'}, {"apos;", '\''}, {"amp;", '&'}, {"lt;", '<'}, {"gt;", '>'}}};

// The byte a reference at `at` (just after "&") stands for and its length;
// length 0 when it is no reference this decoder knows.
std::pair<char, std::size_t> Reference(std::string_view raw, std::size_t at) {
  const std::string_view rest = raw.substr(at);
  for (const auto& [name, byte] : kNamed) {
    if (rest.substr(0, name.size()) == name) return {byte, name.size()};
  }
  if (rest.empty() || rest[0] != '#') return {0, 0};
  const bool hex = rest.size() > 1 && (rest[1] == 'x' || rest[1] == 'X');
  std::size_t i = hex ? 2 : 1;
  unsigned value = 0;
  const std::size_t digitsStart = i;
  for (; i < rest.size() && i < digitsStart + 6; ++i) {
    const char c = rest[i];
    unsigned digit = 0;
    if (c >= '0' && c <= '9') {
      digit = static_cast<unsigned>(c - '0');
    } else if (hex && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) {
      digit = static_cast<unsigned>((c | 0x20) - 'a' + 10);
    } else {
      break;
    }
    value = value * (hex ? 16 : 10) + digit;
  }
  if (i == digitsStart || i >= rest.size() || rest[i] != ';' || value == 0 || value >= 128) return {0, 0};
  return {static_cast<char>(value), i + 1};
}

}  // namespace

DecodedText DecodeCharacterReferences(std::string_view raw, std::size_t offset) {
  DecodedText decoded;
  decoded.text.reserve(raw.size());
  decoded.rawOffset.reserve(raw.size() + 1);
  for (std::size_t at = 0; at < raw.size();) {
    decoded.rawOffset.push_back(offset + at);
    if (raw[at] == '&') {
      const auto [byte, length] = Reference(raw, at + 1);
      if (length > 0) {
        decoded.text += byte;
        at += 1 + length;
        continue;
      }
    }
    decoded.text += raw[at++];
  }
  decoded.rawOffset.push_back(offset + raw.size());
  return decoded;
}

}  // namespace lumivex
