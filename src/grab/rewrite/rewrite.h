// Link rewriting: the saved page and the saved stylesheets made to point at
// the local copies listed in the list files.
#pragma once

#include "grab/job_state.h"
#include "grab/names/resolve.h"

namespace lumivex {

// In the page at `mainPagePath` each listed reference becomes
// dataFolderName + its local name; in each listed stylesheet (saved in the
// data folder) each reference, as it stands and cut back to the stylesheet's
// own folder, becomes its local name. Files are rewritten as bytes; one that
// cannot be read is left alone.
void RewriteLinks(const Text& siteRoot, const Text& mainPagePath, const SaveLocations& locations,
                  const PageBase& base);

// Appends the folder segments of a stylesheet reference, each ending in "/"
// (a scheme contributes "http://" or "https://"), to `segments`.
void AppendStylesheetSegments(const Text& stylesheetReference, TextList& segments);

}  // namespace lumivex
