// The exit status of lumivex-cli, read from what a run reports.
#pragma once

#include "grab/run_driver.h"

namespace lumivex::cli {

inline constexpr int kExitAllSaved = 0;
inline constexpr int kExitPageNotSaved = 1;
inline constexpr int kExitUsage = 2;
inline constexpr int kExitResourceFailed = 3;

// 1 when the page was not saved, else 3 when some resource was not saved,
// the offline check found a local link without its file, or the browser
// check found a failed load, a network request or a script error; else 0.
int ExitStatusFor(const RunOutcome& outcome);

}  // namespace lumivex::cli
