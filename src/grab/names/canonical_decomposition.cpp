/*
 * Canonical decomposition and ordering for name folding: each code point is decomposed by the
 * Hangul arithmetic or by a sorted table lookup, and then each run of combining marks is stably
 * sorted by class. The ordering step only sees marks once decomposition has split them out, so it
 * runs on decomposed text.
 */
#include "grab/names/canonical_decomposition.h"

#include <algorithm>

#include "grab/names/canonical_decomposition_table.h"

namespace lumivex {
namespace {

// Unicode's arithmetic for Hangul syllables: leading consonant, vowel and an
// optional trailing consonant.
constexpr char32_t kSyllableBase = 0xAC00, kLeadBase = 0x1100, kVowelBase = 0x1161, kTrailBase = 0x11A7;
// 11172 = 19 leads × 21 vowels × 28 trailing slots, where slot 0 means no trailing consonant.
constexpr char32_t kVowelCount = 21, kTrailCount = 28, kSyllableCount = 11172;

bool AppendHangulDecomposition(char32_t c, std::u32string& out) {
  if (c < kSyllableBase || c >= kSyllableBase + kSyllableCount) return false;
  const char32_t index = c - kSyllableBase;
  out += kLeadBase + index / (kVowelCount * kTrailCount);
  out += kVowelBase + (index % (kVowelCount * kTrailCount)) / kTrailCount;
  // U+AC01 has index 1 and gives lead U+1100, vowel U+1161 and trailing U+11A8; U+AC00 (index 0)
  // gets no trailing consonant.
  if (index % kTrailCount != 0) out += kTrailBase + index % kTrailCount;
  return true;
}

}  // namespace

std::uint8_t CombiningClass(char32_t c) {
  const auto* end = canonical::kCombiningClasses + canonical::kCombiningClassRunCount;
  const auto startsAfter = [](char32_t code, const canonical::CombiningClassRun& r) { return code < r.first; };
  // The runs are searched as sorted by first code point: only the run just before the first one
  // that starts after `c` can hold it, and a `c` past that run's last code point has class 0.
  const auto* run = std::upper_bound(canonical::kCombiningClasses, end, c, startsAfter);
  if (run == canonical::kCombiningClasses) return 0;
  --run;
  return c <= run->last ? run->combiningClass : 0;
}

void AppendCanonicalDecomposition(char32_t c, std::u32string& out) {
  if (c < 0xC0) {  // nothing below decomposes
    out += c;
    return;
  }
  if (AppendHangulDecomposition(c, out)) return;
  const auto* end = canonical::kDecompositions + canonical::kDecompositionCount;
  // The table is searched as sorted by code; a hit copies `length` code points from the shared
  // pool, starting at `start`.
  const auto* found = std::lower_bound(canonical::kDecompositions, end, c,
                                       [](const canonical::Decomposition& d, char32_t code) { return d.code < code; });
  if (found == end || found->code != c) {
    out += c;
    return;
  }
  out.append(canonical::kDecomposedCodePoints + found->start, found->length);
}

void PutMarksInCanonicalOrder(std::u32string& text) {
  for (std::size_t at = 0; at < text.size();) {
    if (CombiningClass(text[at]) == 0) {
      ++at;
      continue;
    }
    std::size_t end = at;
    while (end < text.size() && CombiningClass(text[end]) != 0) ++end;
    std::stable_sort(text.begin() + static_cast<std::ptrdiff_t>(at), text.begin() + static_cast<std::ptrdiff_t>(end),
                     [](char32_t a, char32_t b) { return CombiningClass(a) < CombiningClass(b); });
    at = end;
  }
}

}  // namespace lumivex
