// Link rewriting: the saved page and stylesheets made to point at the local
// copies, from the spans the run recorded.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "grab/run/run_record.h"
#include "grab/run/run_controls.h"

namespace lumivex {

// In `page` (whose saved bytes are `pageBytes`) and in each saved stylesheet
// and framed document of `record`, every reference to a saved address becomes
// its local link (the fragment kept), and every other relative or
// root-relative reference its absolute address, so nothing in the copy points
// at a missing local file. Every new value is escaped as its place needs, and
// once more for each srcdoc attribute it stands inside. Tags whose target is
// now local lose integrity and crossorigin; <base> loses its href. Strings in
// script text change only when they name a saved file. A file that would grow
// past `maxBytes` is left as saved, with a status line. False when a file
// could not be written (a full disk): it is then left as saved, links to the
// web and all, and the copy must not replace an older one.
bool RewriteLinks(RunControls& controls, const SavedDocument& page, std::string_view pageBytes,
                  const RunRecord& record, std::uint64_t maxBytes);

// The new value of one site, or nullopt when it stays as it is (a site whose
// attribute is removed from the copy, removeInCopy, also gives nullopt).
std::optional<std::string> RewrittenValue(const SavedDocument& document, const ReferenceSite& site,
                                          const RunRecord& record);

}  // namespace lumivex
