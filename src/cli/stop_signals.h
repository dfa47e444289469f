// SIGINT and SIGTERM during a run of lumivex-cli: the first asks the run to
// stop, so that it finishes the copy from what was saved; the second ends the
// program at once by the signal's default action (a copy being built is then
// left in its staging folder, and the older copy stays as it was).
#pragma once

#include <atomic>

namespace lumivex::cli {

class StopSignals {
 public:
  // Installs the handlers; one at a time.
  StopSignals();
  // Restores the default actions.
  ~StopSignals();
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

  // Set by the first signal; for RunOptions::stopRequested.
  const std::atomic<bool>* Flag() const;
  // The first signal received; 0 when none.
  int Received() const;
};

// 130 for SIGINT, 143 for SIGTERM: 128 plus the signal's number, as shells
// report a program ended by it.
int ExitStatusForStop(int signal);

}  // namespace lumivex::cli
