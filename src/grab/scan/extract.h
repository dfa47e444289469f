// Cutting the text between two delimiters: the one cutting routine of the scans.
#pragma once

#include "primitives/text/text.h"

namespace lumivex {

// The text between the first `leftDelimiter` and the first `rightDelimiter`
// after it, wrapped in the caller's delimiters when `includeDelimiters`.
// Missing delimiters give defined results (often the empty text); it never fails.
Text ExtractBetween(const Text& text, const Text& leftDelimiter, const Text& rightDelimiter,
                    bool includeDelimiters, bool caseSensitive);

}  // namespace lumivex
