// The SVG sprites a document draws from, carried inside it.
#pragma once

#include <string_view>
#include <vector>

#include "grab/rewrite/edits.h"
#include "grab/run/run_record.h"

namespace lumivex {

// For each saved SVG file that <use> elements of `document` (whose saved
// bytes are `bytes`) name with an id (icons.svg#home), the file's drawing
// elements inserted once, before the first such <use> (InlinedSprite, its
// ids given the prefix "lumivex-sprite<N>-"), and each of those <use>s
// pointed at its element there ("#lumivex-sprite1-home"): a page opened from
// disk draws no <use> of another file. A file that cannot be read as a
// sprite, or is too large, stays linked, and so do the sprites past 8 MiB
// carried in one document and a <use> inside an srcdoc. The edits win over
// the link edits of the same values.
std::vector<Edit> SpriteEdits(const SavedDocument& document, std::string_view bytes, const RunRecord& record);

}  // namespace lumivex
