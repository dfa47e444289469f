// A saved file made to declare the charset that only its answer's header
// named: opened from disk it has no header, and a browser would read it in
// another charset.
#pragma once

#include <string_view>
#include <vector>

#include "grab/rewrite/edits.h"
#include "grab/run/run_record.h"

namespace lumivex {

enum class SavedKind { document, stylesheet };

// Nothing unless `document.charsetFromHeader`. Else, for a page or a framed
// document, a <meta charset="…"> of its base's charset inserted at the start
// of <head> (before its first element when it has no <head>), so that it is
// the first declaration a browser meets; for a stylesheet, an @charset rule
// at its start in place of its own.
std::vector<Edit> CharsetDeclarationEdits(const SavedDocument& document, std::string_view bytes, SavedKind kind);

}  // namespace lumivex
