// One run's handle: what every stage of a run needs, handed on as one object
// rather than as a list of parameters: the front end, the options, the
// cut-off, the fetch session, the record and where the copy is written.
#pragma once

#include "grab/run/copy_validators.h"
#include "grab/run/job_state.h"
#include "grab/run/run_controls.h"
#include "grab/run/run_cut_off.h"
#include "grab/run/run_options.h"
#include "grab/run/run_record.h"
#include "primitives/fetch/fetch_session.h"

namespace lumivex {

struct Run {
  // Starts the run's time and opens its one fetch session (one DNS cache, one
  // TLS session cache, at most `jobs` transfers, `jobsPerHost` to one host),
  // interrupted by the cut-off and bounded by the run's byte budget.
  Run(RunControls& controls, const RunOptions& options, Text pageAddress);
  Run(const Run&) = delete;
  Run& operator=(const Run&) = delete;

  // Where status lines go. The steps after the passes name the copy's final
  // paths, so the driver points this through FinalPathControls for them.
  RunControls* controls;
  const RunOptions& options;
  const Text pageAddress;  // as asked for, with its scheme
  RunCutOff cutOff;        // why the run fetches nothing more, once it does not
  FetchSession session;
  RunRecord record;
  Text pagePath;        // where the page is written (in the staging folder)
  SaveLocations saveTo;  // where the resources are written, and how the page links them
  CopyValidators validators;  // of the earlier copy (an update), and of this run's files
};

// Whether keeping a file of `size` more bytes would take the saved files past
// the run's byte budget.
bool PastBudget(const Run& run, std::uint64_t size);

}  // namespace lumivex
