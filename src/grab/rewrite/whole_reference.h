// Replacing a reference only where it stands whole, so that the entry a.gif
// never changes banana.gif or scripts/a.gif.
#pragma once

#include "primitives/text.h"

namespace lumivex {

// Every occurrence of `reference` (letter case significant, left to right,
// replacements not rescanned) whose neighbours delimit it as a whole
// reference: before it the start of the text or one of " ' ( = , space tab
// CR LF >; after it the end of the text or one of " ' ) , ; ? # space tab CR LF >.
Text ReplaceWholeReferences(const Text& text, const Text& reference, const Text& replacement);

}  // namespace lumivex
