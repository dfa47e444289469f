// One grab run, from the page address to the copy on disk.
#pragma once

#include <atomic>
#include <optional>
#include <vector>

#include "grab/browse/copy_check_findings.h"
#include "grab/offline_check.h"
#include "grab/run/failed_reference.h"
#include "grab/run/job_state.h"
#include "grab/run/run_controls.h"
#include "grab/run/run_cut_off.h"
#include "grab/run/run_options.h"

namespace lumivex {

struct RunOutcome {
  bool mainPageSaved = false;  // the page was fetched with a 2xx status and written
  Text mainPagePath;           // where the page was (or was to be) saved
  Text pageFailure;            // why the page was not saved; empty when it was
  int savedFiles = 0;          // the page and every saved resource
  int failures = 0;            // failure lines of the run
  OfflineCheck offline;        // filled when the page was saved
  std::vector<FailedReference> failedList;  // every address that failed, with its reason
  bool stopped = false;        // a stop was asked for before the run ended
  CutOffReason cutOff = CutOffReason::none;  // what ended the fetching early, if anything
  // Cut short (cutOff) with an older copy at its path: that copy was left as
  // it was and this run's work discarded; mainPageSaved is then false.
  bool olderCopyKept = false;
  // What the copy did in the browser that the original did not; empty when
  // the check was not asked for or could not be made.
  std::optional<CopyCheckFindings> browserCheck;
};

// The body of a run: resets the job state on every run after the first, fixes
// the main page path and the locations derived from it for the whole run,
// downloads and saves the page, its resources, rewrites the links, appends
// "运行完成！" and makes the page address box editable again.
RunOutcome RunGrab(RunControls& controls, JobState& job, const RunOptions& options = {});

}  // namespace lumivex
