#include "cli/exit_status.h"

namespace lumivex::cli {

int ExitStatusFor(const RunOutcome& outcome) {
  if (!outcome.mainPageSaved) return kExitPageNotSaved;
  // A copy with a hole in it is worth keeping, but a script should know.
  if (outcome.failures > 0 || !outcome.offline.missing.empty()) return kExitResourceFailed;
  // So is a copy that fails, reaches out or breaks in the browser.
  if (outcome.browserCheck && !outcome.browserCheck->Clean()) return kExitResourceFailed;
  return kExitAllSaved;
}

}  // namespace lumivex::cli
