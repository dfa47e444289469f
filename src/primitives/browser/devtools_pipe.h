// The DevTools protocol's framing on a pipe pair: each message is one JSON
// text followed by a zero byte. Writing and reading wait with poll() against a
// deadline, in slices of at most 100 ms so that an interruption is seen.
#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "primitives/browser/browser_failure.h"

namespace lumivex::browser {

using Clock = std::chrono::steady_clock;
using Deadline = Clock::time_point;

// Asked at least every 100 ms while waiting; true ends the wait as Stopped.
using Interruption = std::function<bool()>;

class DevToolsPipe {
 public:
  // The fds stay owned by the caller (the process object).
  DevToolsPipe(int writeFd, int readFd) : writeFd_(writeFd), readFd_(readFd) {}

  BrowserError Send(const std::string& message, Deadline deadline, const Interruption& interrupted);
  // The next whole message, without its zero byte.
  BrowserError Receive(std::string& message, Deadline deadline, const Interruption& interrupted);

 private:
  int writeFd_;
  int readFd_;
  std::string received_;  // bytes read past the last whole message
  std::size_t scanned_ = 0;  // how far received_ is known to hold no zero byte
};

}  // namespace lumivex::browser
