// The download passes: every resource the page names, fetched once per
// address, saved flat in the data folder and reported in the order of the
// passes, whatever order the fetches finish in.
#pragma once

#include "grab/download/main_page.h"
#include "grab/download/run_cut_off.h"
#include "grab/download/run_record.h"

namespace lumivex {

// Plans the passes from `page`'s references, creates the data folder (a path
// that is a symbolic link or a file is refused with one status line, and
// nothing is saved), runs the passes — stylesheets with their imports,
// scripts, images, page backgrounds, Flash movies, other resources — and then
// the backgrounds of the saved stylesheets. Fills `record`. Once `cutOff` is
// due, nothing more is fetched; what is left counts as failed and is logged
// in one line.
void DownloadResources(RunControls& controls, FetchSession& session, const SavedDocument& page,
                       const Text& pageAddress, const SaveLocations& locations, const RunOptions& options, RunRecord& record,
                       RunCutOff* cutOff = nullptr);

}  // namespace lumivex
