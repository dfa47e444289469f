// One spelling for canonically equivalent text: "é" written as one code
// point (U+00E9) or as "e" and a combining acute (U+0301) decompose alike.
// Two texts have one NFC form exactly when they have one decomposed form, so
// comparing these is comparing their NFC forms.
#pragma once

#include <cstdint>
#include <string>

namespace lumivex {

// The canonical combining class of `c`: 0 for a starter.
std::uint8_t CombiningClass(char32_t c);

// Appends `c`'s full canonical decomposition to `out` (Hangul syllables by
// Unicode's rule); `c` itself when it has none.
void AppendCanonicalDecomposition(char32_t c, std::u32string& out);

// Sorts each run of combining marks (code points of a class other than 0) by
// class, keeping the order of marks of one class: canonical ordering.
void PutMarksInCanonicalOrder(std::u32string& text);

}  // namespace lumivex
