#include "cli/exit_status.h"

namespace lumivex::cli {

int ExitStatusFor(const RunOutcome& outcome) {
  if (!outcome.mainPageSaved) return kExitPageNotSaved;
  // A copy with a hole in it is worth keeping, but a script should know.
  if (outcome.failures > 0 || !outcome.offline.missing.empty()) return kExitResourceFailed;
  return kExitAllSaved;
}

}  // namespace lumivex::cli
