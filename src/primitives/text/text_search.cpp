// FindText, FindLastText and ReplaceText.
//
// A match counts only at the start of a character unit of a walk that begins
// at the search's origin. Rather than walking, each search asks ByteSearcher
// for the byte positions where the sought bytes occur and keeps those that
// start a unit:
//  - UTF-8: a byte that is not a continuation byte always starts a unit, so a
//    sought text that begins with one needs no check at all; otherwise a look
//    at the three bytes before the candidate decides.
//  - Double-byte: whether a byte is a second byte depends on every byte since
//    the origin, so a unit walk follows the candidates (skipping ASCII runs
//    sixteen bytes at a time).
#include <algorithm>
#include <string>

#include "primitives/text/byte_search.h"
#include "primitives/text/char_units.h"
#include "primitives/text/simd_scan.h"
#include "primitives/text/text.h"

namespace lumivex {

namespace {

constexpr std::size_t kNone = ByteSearcher::kNone;

// The occurrences of one sought text that start a unit of a walk from a
// chosen origin, in rising order.
class UnitMatches {
 public:
  // Matches must end within the first `searched` bytes; units are still
  // formed with the bytes after them.
  UnitMatches(std::string_view text, std::size_t searched, std::string_view sought, bool fold)
      : text_(text),
        page_(CurrentCodePage()),
        searcher_(text.substr(0, searched), sought, fold),
        every_match_starts_a_unit_(page_ == CodePage::Utf8 &&
                                   !units::IsUtf8Continuation(units::ByteAt(sought, 0))) {}

  // Begins a walk at `origin` (origins must not decrease).
  void WalkFrom(std::size_t origin) {
    origin_ = origin;
    walked_to_ = origin;
  }

  // The first match at or after `from` (from >= origin).
  std::size_t Next(std::size_t from) {
    for (std::size_t at = searcher_.Next(from); at != kNone; at = searcher_.Next(at + 1)) {
      if (StartsUnit(at)) return at;
    }
    return kNone;
  }

 private:
  bool StartsUnit(std::size_t at) {
    if (every_match_starts_a_unit_) return true;
    if (page_ == CodePage::Utf8) return units::IsUtf8UnitStart(text_, origin_, at);
    walked_to_ = simd::WalkDoubleByteUnits(text_, walked_to_, at);
    return walked_to_ == at;
  }

  std::string_view text_;
  CodePage page_;
  ByteSearcher searcher_;
  bool every_match_starts_a_unit_;
  std::size_t origin_ = 0;
  std::size_t walked_to_ = 0;
};

std::size_t WindowStart(int start) {
  return start <= 1 ? 0 : static_cast<std::size_t>(start) - 1;
}

// The last match lying wholly within the first `limit` bytes. Units are
// counted from the first byte, so the matches are met going forward and the
// last one wins.
int FindLastWithin(const Text& text, const Text& sought, std::size_t limit, bool ignoreCase) {
  if (limit == 0) return -1;
  if (sought.empty()) return 1;
  UnitMatches matches(text.view(), limit, sought.view(), ignoreCase);
  std::size_t last = kNone;
  for (std::size_t at = matches.Next(0); at != kNone; at = matches.Next(at + 1)) last = at;
  return last == kNone ? -1 : static_cast<int>(last) + 1;
}

// Replaces the first `count` occurrences (kNone: all). After a match the walk
// begins afresh right behind it.
Text ReplaceUpTo(const Text& text, const Text& sought, const Text& replacement, std::size_t count,
                 bool caseSensitive) {
  if (text.empty() || sought.empty() || count == 0) return text;
  const std::string_view s = text.view();
  UnitMatches matches(s, s.size(), sought.view(), !caseSensitive);
  std::size_t done = 0;
  std::size_t found = matches.Next(0);
  if (found == kNone) return text;
  std::string out;
  out.reserve(s.size());
  for (std::size_t replaced = 0; found != kNone;) {
    out.append(s.substr(done, found - done));
    out.append(replacement.view());
    done = found + sought.view().size();
    if (++replaced == count) break;
    matches.WalkFrom(done);
    found = matches.Next(done);
  }
  out.append(s.substr(done));
  return Text::FromOwnedBytesUpToZero(std::move(out));
}

}  // namespace

int FindText(const Text& text, const Text& sought, bool ignoreCase) {
  return FindText(text, sought, 1, ignoreCase);
}

int FindText(const Text& text, const Text& sought, int start, bool ignoreCase) {
  const std::size_t origin = WindowStart(start);
  if (origin >= text.view().size()) return -1;
  if (sought.empty()) return 1;
  UnitMatches matches(text.view(), text.view().size(), sought.view(), ignoreCase);
  matches.WalkFrom(origin);
  const std::size_t found = matches.Next(origin);
  return found == kNone ? -1 : static_cast<int>(found) + 1;
}

int FindLastText(const Text& text, const Text& sought, bool ignoreCase) {
  return FindLastWithin(text, sought, text.view().size(), ignoreCase);
}

int FindLastText(const Text& text, const Text& sought, int start, bool ignoreCase) {
  if (start <= 1) return -1;
  return FindLastWithin(text, sought, std::min(text.view().size(), std::size_t(start) - 1),
                        ignoreCase);
}

Text ReplaceText(const Text& text, const Text& sought, const Text& replacement,
                 bool caseSensitive) {
  return ReplaceUpTo(text, sought, replacement, kNone, caseSensitive);
}

Text ReplaceText(const Text& text, const Text& sought, const Text& replacement, int count,
                 bool caseSensitive) {
  if (count <= 0) return text;
  return ReplaceUpTo(text, sought, replacement, static_cast<std::size_t>(count), caseSensitive);
}

}  // namespace lumivex
