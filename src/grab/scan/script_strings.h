// The string literals of script text that could be addresses.
#pragma once

#include <string_view>
#include <vector>

#include "grab/scan/span.h"

namespace lumivex {

// The insides of the '…', "…" and `…` strings of `script` (under 2 KiB)
// that look like a path: a "." or "/" in them, no backslash. A string is cut
// at commas and white space first, so a list of addresses gives each of them.
// Spans are counted from the start of `script` plus `offset`. Comments are
// skipped. Linear in the length of the text on every input.
struct ScriptString {
  Span inside;
  char quote = '"';  // the quote of the string it stands in
};
std::vector<ScriptString> AddressLikeStrings(std::string_view script, std::size_t offset);

}  // namespace lumivex
