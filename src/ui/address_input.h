// The page address as the user typed it into 网页地址.
#pragma once

#include "primitives/text/text.h"

namespace lumivex::ui {

// The box starts with "http://", and an address pasted or typed after it
// keeps that prefix in front of its own scheme: "http://http://…" and
// "http://HTTPS://…" (any letter case, any number of repeats) are read as the
// innermost address. Anything else is returned as it is.
Text WithoutDoubledScheme(const Text& address);

}  // namespace lumivex::ui
