// The download passes: every resource the page names, fetched once, saved flat
// in the data folder, reported and listed for link rewriting.
#pragma once

#include "grab/job_state.h"
#include "grab/download/main_page.h"
#include "grab/names/resolve.h"
#include "grab/run_controls.h"
#include "grab/run_options.h"

namespace lumivex {

// Collects the references of `page` (stylesheets, scripts, images, page
// backgrounds, Flash movies), downloads them pass by pass into the data folder
// of `locations`, then the backgrounds of each downloaded stylesheet. Writes
// the entry and stylesheet list files; only what was saved is listed.
void DownloadResources(RunControls& controls, JobState& job, const Text& pageAddress,
                       const Text& pageText, const PageBase& base, const SaveLocations& locations,
                       const RunOptions& options);

}  // namespace lumivex
