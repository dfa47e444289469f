// Why a step with the browser did not give its answer. Every call of the
// driver returns one of these instead of throwing or waiting for ever.
#pragma once

#include <string>

namespace lumivex::browser {

enum class BrowserFailure {
  None,
  NotFound,      // no browser program where it was looked for
  CannotStart,   // found, but it did not start or did not answer its first command
  Gone,          // the browser ended or closed its pipe
  TimedOut,      // the step's deadline passed
  Stopped,       // the caller's interruption asked to stop
  Refused,       // the browser answered the command with an error
};

// What went wrong, in words for a log line (English, from the driver; the
// engine words its own status lines).
struct BrowserError {
  BrowserFailure failure = BrowserFailure::None;
  std::string message;

  bool failed() const { return failure != BrowserFailure::None; }
};

}  // namespace lumivex::browser
