// Letter case and byte classes of protocol text: HTML and CSS, HTTP header
// names and values, URL schemes and hosts. Only A-Z and a-z are letters and
// fold into each other, only 0-9 are digits, and a byte of 0x80 or above is
// never a letter, digit or space, whatever the code page or the process's
// locale. <cctype> follows the locale: under a Turkish one "I" does not lower
// to "i", so "TITLE", "Img" or a host "WIKI.example" would stop matching.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace lumivex::ascii {

constexpr bool IsUpper(char c) { return c >= 'A' && c <= 'Z'; }
constexpr bool IsLower(char c) { return c >= 'a' && c <= 'z'; }
constexpr bool IsAlpha(char c) { return IsUpper(c) || IsLower(c); }
constexpr bool IsDigit(char c) { return c >= '0' && c <= '9'; }
constexpr bool IsAlnum(char c) { return IsAlpha(c) || IsDigit(c); }

// The white space of HTML and CSS: space, tab, LF, CR, form feed.
constexpr bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// The value of a hexadecimal digit (either case); -1 for any other byte.
constexpr int HexValue(char c) {
  if (IsDigit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
constexpr bool IsHexDigit(char c) { return HexValue(c) >= 0; }

constexpr char Lower(char c) { return IsUpper(c) ? static_cast<char>(c - 'A' + 'a') : c; }
constexpr char Upper(char c) { return IsLower(c) ? static_cast<char>(c - 'a' + 'A') : c; }

inline std::string Lowered(std::string_view text) {
  std::string lowered(text);
  for (char& c : lowered) c = Lower(c);
  return lowered;
}

constexpr bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (Lower(a[i]) != Lower(b[i])) return false;
  }
  return true;
}

constexpr bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && EqualsIgnoringCase(text.substr(0, prefix.size()), prefix);
}

constexpr bool EndsWithIgnoringCase(std::string_view text, std::string_view ending) {
  return text.size() >= ending.size() && EqualsIgnoringCase(text.substr(text.size() - ending.size()), ending);
}

// Whether `text` holds `lowerWord` at `at`, letter case ignored. The word is
// given in small letters and only the text is folded: the scanners call this
// at every position of a page.
constexpr bool WordAt(std::string_view text, std::size_t at, std::string_view lowerWord) {
  if (at > text.size() || text.size() - at < lowerWord.size()) return false;
  for (std::size_t i = 0; i < lowerWord.size(); ++i) {
    if (Lower(text[at + i]) != lowerWord[i]) return false;
  }
  return true;
}

}  // namespace lumivex::ascii
