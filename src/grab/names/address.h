// The page address as a run uses it.
#pragma once

#include "primitives/text.h"

namespace lumivex {

// "http://" + address when the address has no "scheme://" of its own; the
// empty address stays empty.
Text WithDefaultScheme(const Text& address);

// Scheme and host of a page address, with no "/" at the end. Every "http://"
// is removed (letter case ignored) and the rest cut at its first "/"; an
// https address keeps its scheme.
Text DeriveSiteRoot(const Text& address);

}  // namespace lumivex
