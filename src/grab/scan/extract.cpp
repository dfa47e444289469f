#include "grab/scan/extract.h"

namespace lumivex {

// Three cases, by which delimiters are given. The results for missing
// delimiters are part of the contract: the scans rely on them, and a left
// delimiter that is missing still moves the start of the cut (to its length
// less one), which is what makes "[[" and "[[[[" cut differently.
Text ExtractBetween(const Text& text, const Text& leftDelimiter, const Text& rightDelimiter,
                    bool includeDelimiters, bool caseSensitive) {
  const bool ignoreCase = !caseSensitive;

  if (leftDelimiter.empty()) {
    // Everything before the first right delimiter.
    const int right = FindText(text, rightDelimiter, ignoreCase);
    const Text middle = LeftPart(text, right - 1);
    return includeDelimiters ? ConcatText(middle, rightDelimiter) : middle;
  }

  if (rightDelimiter.empty()) {
    // Everything after the first left delimiter.
    const int left = FindText(text, leftDelimiter, ignoreCase);
    const Text middle =
        RightPart(text, TextLength(text) - left + 1 - TextLength(leftDelimiter));
    return includeDelimiters ? ConcatText(leftDelimiter, middle) : middle;
  }

  const int left = FindText(text, leftDelimiter, ignoreCase);
  const int start = left + TextLength(leftDelimiter);
  // The right delimiter is always found with letter case ignored.
  const int right = FindText(text, rightDelimiter, start, true);
  const Text middle = MidPart(text, start, right - start);
  return includeDelimiters ? ConcatText(leftDelimiter, middle, rightDelimiter) : middle;
}

}  // namespace lumivex
