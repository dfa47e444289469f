/*
 * Keeps the first SIGINT or SIGTERM in process-wide flags that a run polls, and lets a second such
 * signal end the process by the default action. The constructor resets the flags and installs the
 * handler; the destructor puts the default actions back.
 */
#include "cli/stop_signals.h"

#include <csignal>

namespace lumivex::cli {
namespace {

static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");

std::atomic<bool> stopRequested{false};
volatile std::sig_atomic_t firstSignal = 0;

void SetAction(int signal, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  // SA_RESTART lets system calls interrupted by the first signal carry on instead of failing.
  action.sa_flags = SA_RESTART;
  ::sigaction(signal, &action, nullptr);
}

extern "C" void OnStopSignal(int signal) {
  if (firstSignal == 0) {
    firstSignal = signal;
    stopRequested.store(true);
    return;
  }
  // The second one: the default action ends the program now.
  SetAction(SIGINT, SIG_DFL);
  SetAction(SIGTERM, SIG_DFL);
  ::raise(signal);
}

}  // namespace

StopSignals::StopSignals() {
  stopRequested.store(false);
  firstSignal = 0;
  SetAction(SIGINT, OnStopSignal);
  SetAction(SIGTERM, OnStopSignal);
}

StopSignals::~StopSignals() {
  SetAction(SIGINT, SIG_DFL);
  SetAction(SIGTERM, SIG_DFL);
}

const std::atomic<bool>* StopSignals::Flag() const { return &stopRequested; }

int StopSignals::Received() const { return firstSignal; }

int ExitStatusForStop(int signal) { return 128 + signal; }

}  // namespace lumivex::cli
