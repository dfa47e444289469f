// A plain model of the searches and of the space handling: walk unit by unit
// from the origin and look at every unit. Slow and obviously right; the fast
// operations are checked against it on generated texts.
#pragma once

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

#include "primitives/text/text.h"

namespace lumivex::model {

// Byte length of the unit at i. An ASCII byte is one byte. Under DoubleByte, a high byte takes the
// next byte with it unless it is the last byte of the text. Under UTF-8, a lead byte from 0xC2 to
// 0xF4 takes one to three continuation bytes. A missing or wrong continuation, or a high byte that
// leads nothing, makes a one-byte unit. For example, a trailing "\xE4\xB8" is two one-byte units.
inline std::size_t UnitLength(CodePage page, std::string_view s, std::size_t i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  if (byte(i) < 0x80) return 1;
  if (page == CodePage::DoubleByte) return i + 1 < s.size() ? 2 : 1;
  std::size_t trail = 0;
  if (byte(i) >= 0xC2 && byte(i) <= 0xDF) trail = 1;
  if (byte(i) >= 0xE0 && byte(i) <= 0xEF) trail = 2;
  if (byte(i) >= 0xF0 && byte(i) <= 0xF4) trail = 3;
  for (std::size_t k = 1; k <= trail; ++k) {
    if (i + k >= s.size() || (byte(i + k) & 0xC0) != 0x80) return 1;
  }
  return trail + 1;
}

// Compares byte for byte from at, folding only A to Z when fold is set. The caller must keep at +
// sought.size() within s.
inline bool SameAt(std::string_view s, std::size_t at, std::string_view sought, bool fold) {
  const auto folded = [&](char c) {
    return fold && c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
  };
  for (std::size_t k = 0; k < sought.size(); ++k) {
    if (folded(s[at + k]) != folded(sought[k])) return false;
  }
  return true;
}

// First match at a unit start of the walk from `origin`, ending by `limit`.
inline std::optional<std::size_t> FindFrom(CodePage page, std::string_view s,
                                           std::string_view sought, std::size_t origin,
                                           std::size_t limit, bool fold) {
  // Only offsets reached by stepping whole units are tried, so a match that starts inside a unit
  // is never found. The end of a match is not checked against units.
  for (std::size_t i = origin; i + sought.size() <= limit; i += UnitLength(page, s, i)) {
    if (SameAt(s, i, sought, fold)) return i;
  }
  return std::nullopt;
}

inline int FindText(CodePage page, std::string_view s, std::string_view sought, int start,
                    bool ignoreCase) {
  // start is 1-based, and any value up to 1 means byte 0. For example, start 3 gives origin 2, and
  // the walk begins there even if that byte is inside a unit.
  const std::size_t origin = start <= 1 ? 0 : static_cast<std::size_t>(start) - 1;
  if (origin >= s.size()) return -1;
  // An empty sought text gives 1 as long as the origin lies inside the text. An empty text has
  // already returned -1.
  if (sought.empty()) return 1;
  const auto found = FindFrom(page, s, sought, origin, s.size(), ignoreCase);
  return found ? static_cast<int>(*found) + 1 : -1;
}

inline int FindLastText(CodePage page, std::string_view s, std::string_view sought, int start,
                        bool ignoreCase) {
  if (start <= 1) return -1;
  // A match must end by byte start-1, and a start past the end is clamped to the text's length.
  // For example, with "abab" and start 4 the limit is 3, so "ab" is found at 1 but not at 3.
  const std::size_t limit = std::min(s.size(), static_cast<std::size_t>(start) - 1);
  if (limit == 0) return -1;
  if (sought.empty()) return 1;
  int last = -1;
  // The walk always starts at byte 0, whatever start is, and keeps the last match it meets.
  for (std::size_t i = 0; i + sought.size() <= limit; i += UnitLength(page, s, i)) {
    if (SameAt(s, i, sought, ignoreCase)) last = static_cast<int>(i) + 1;
  }
  return last;
}

// `count` 0 means every occurrence.
inline std::string ReplaceText(CodePage page, std::string_view s, std::string_view sought,
                               std::string_view replacement, int count, bool caseSensitive) {
  // An empty text or an empty sought text is returned unchanged, so an empty sought text never
  // matches everywhere.
  if (s.empty() || sought.empty()) return std::string(s);
  std::string out;
  std::size_t done = 0;
  for (int replaced = 0; count == 0 || replaced < count; ++replaced) {
    // Each search resumes just past the previous match, so matches never overlap, and the unit
    // walk starts afresh there.
    const auto found = FindFrom(page, s, sought, done, s.size(), !caseSensitive);
    if (!found) break;
    out.append(s.substr(done, *found - done));
    out.append(replacement);
    done = *found + sought.size();
  }
  // Copies the rest after the last replacement, which is the whole text if nothing matched.
  out.append(s.substr(done));
  return out;
}

// Only an ASCII space or the page's full-width space counts: E3 80 80 under UTF-8 and A1 A1 under
// DoubleByte. Tab does not count.
inline bool IsSpaceUnit(CodePage page, std::string_view unit) {
  return unit == " " || unit == (page == CodePage::Utf8 ? "\xE3\x80\x80" : "\xA1\xA1");
}

// Keeps every unit that is not a space byte for byte, including one-byte units from broken
// sequences.
inline std::string RemoveSpaces(CodePage page, std::string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); i += UnitLength(page, s, i)) {
    const std::string_view unit = s.substr(i, UnitLength(page, s, i));
    if (!IsSpaceUnit(page, unit)) out += unit;
  }
  return out;
}

inline std::string TrimSpaces(CodePage page, std::string_view s) {
  std::size_t begin = 0;
  while (begin < s.size() && IsSpaceUnit(page, s.substr(begin, UnitLength(page, s, begin)))) {
    begin += UnitLength(page, s, begin);
  }
  std::size_t end = begin;  // just past the last unit that is not a space
  // end moves past each unit that is not a space, so the trailing spaces are cut. For example,
  // UTF-8 " a\xE3\x80\x80" gives begin 1 and end 2, which yields "a". A text of only spaces leaves
  // begin at the text's size and returns an empty string.
  for (std::size_t i = begin; i < s.size(); i += UnitLength(page, s, i)) {
    if (!IsSpaceUnit(page, s.substr(i, UnitLength(page, s, i)))) end = i + UnitLength(page, s, i);
  }
  return std::string(s.substr(begin, end - begin));
}

}  // namespace lumivex::model
