// The byte classes the scanners share: HTML and CSS fold and skip ASCII only,
// whatever the code page, so a byte of 0x80 or above is never a space or a
// letter to them.
#pragma once

#include <string>
#include <string_view>

namespace lumivex::ascii {

// The white space of HTML and CSS: space, tab, LF, CR, form feed.
inline bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

inline char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

inline std::string Lowered(std::string_view text) {
  std::string lowered(text);
  for (char& c : lowered) c = Lower(c);
  return lowered;
}

// Whether `text` holds `lowerWord` at `at`, letter case ignored.
inline bool WordAt(std::string_view text, std::size_t at, std::string_view lowerWord) {
  if (at > text.size() || text.size() - at < lowerWord.size()) return false;
  for (std::size_t i = 0; i < lowerWord.size(); ++i) {
    if (Lower(text[at + i]) != lowerWord[i]) return false;
  }
  return true;
}

}  // namespace lumivex::ascii
