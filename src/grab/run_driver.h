// One grab run, from the page address to the copy on disk.
#pragma once

#include "grab/job_state.h"
#include "grab/run_controls.h"
#include "grab/run_options.h"

namespace lumivex {

struct RunOutcome {
  bool mainPageSaved = false;  // the page was fetched with a 2xx status and written
};

// The body of a run: resets the job state on every run after the first, fixes
// the main page path and the locations derived from it for the whole run,
// downloads and saves the page, its resources, rewrites the links, appends
// "运行完成！" and makes the page address box editable again.
RunOutcome RunGrab(RunControls& controls, JobState& job, const RunOptions& options = {});

}  // namespace lumivex
