// The download passes: every resource the page names, fetched once per
// address, saved flat in the data folder and reported in the order of the
// passes, whatever order the fetches finish in.
#pragma once

#include "grab/download/main_page.h"
#include "grab/run/run_cut_off.h"
#include "grab/run/run_record.h"

namespace lumivex {

// Creates the data folder (a path that is a symbolic link or a file is
// refused with one status line, nothing is fetched and each resource is
// reported failed), copies the framed documents (DownloadFramedDocuments),
// plans the passes from the references of `page` and of those documents, runs
// the passes — stylesheets with their imports, scripts, images, page
// backgrounds, Flash movies, other resources — and then the backgrounds of
// the saved stylesheets. Past the run's byte budget or its bound on recorded
// references nothing more is fetched and the rest is reported failed. Fills
// `record`.
// Once `cutOff` is due (a stop, the run's time) nothing more is fetched; what
// had come whole is kept, and the rest counts as failed, logged in one line.
void DownloadResources(RunControls& controls, FetchSession& session, const SavedDocument& page,
                       const Text& pageAddress, const SaveLocations& locations, const RunOptions& options, RunRecord& record,
                       RunCutOff* cutOff = nullptr);

}  // namespace lumivex
