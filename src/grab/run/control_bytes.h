// Text from a page or a server shown to a person.
#pragma once

#include "primitives/text/text.h"

namespace lumivex {

// `text` with each byte below 0x20 and 0x7F written as "\xNN" (two lower-case
// hex digits): a reference may hold an escape sequence, which would act on a
// terminal or garble the status box. Every other byte stays as it is.
Text EscapeControlBytes(const Text& text);

}  // namespace lumivex
