// The page address as a run uses it.
#pragma once

#include <string_view>

#include "primitives/text/text.h"

namespace lumivex {

// "http://" + address when the address has no "scheme://" of its own; the
// empty address stays empty.
Text WithDefaultScheme(const Text& address);

// Scheme and host of a page address, with no "/" at the end. Every "http://"
// is removed (letter case ignored) and the rest cut at its first "/"; an
// https address keeps its scheme.
Text DeriveSiteRoot(const Text& address);

// Begins with a scheme of its own ("https:", "ftp:", "tel:"): a letter, then
// letters, digits, "+", "-" or ".", then ":".
bool BeginsWithScheme(std::string_view value);

// `path` as it may stand in a link: bytes that a link would read as a query,
// fragment, escape or end of a value are percent-encoded.
Text LinkPath(const Text& path);

}  // namespace lumivex
