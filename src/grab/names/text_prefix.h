// Whether a text begins with a given prefix, letter case ignored.
#pragma once

#include "primitives/text/text.h"

namespace lumivex {

// ASCII letters match regardless of case; every other byte must be equal.
// Looks only at the first bytes of `text`, so a miss costs nothing on a long text.
bool BeginsWithIgnoringCase(const Text& text, const Text& prefix);

}  // namespace lumivex
