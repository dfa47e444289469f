// Letter case and the ways of spelling one accented letter folded away, so
// that names a case-blind or normalising file system would take for one are
// found to be one.
#pragma once

#include <string>
#include <string_view>

#include "primitives/text/text.h"

namespace lumivex {

// `name`, read in `charset` (UTF-8, or the double-byte GBK rule), with every
// letter folded by Unicode's case mappings: "Ä.png" and "ä.png" fold alike,
// as do "Ｆ" and "ｆ" or "Σ", "σ" and "ς"; and canonically decomposed, so
// that "é" as one character (NFC) and "e" + U+0301 (NFD) fold alike. The
// result is only compared with other folded names (a GBK name folds to
// UTF-8); bytes that form no character stay as they are, ASCII letters in
// small letters.
std::string FoldedName(std::string_view name, CodePage charset);

}  // namespace lumivex
