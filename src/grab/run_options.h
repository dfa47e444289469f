// Settings of one run that the front ends may change.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

#include "primitives/fetch/fetch.h"

namespace lumivex {

struct RunOptions {
  // Pause of the scanning loops per handled tag, block or value; 0 turns it off.
  int scanPauseMs = 1;
  // Connect and stall limits, the per-body size cap and the proxy rule of every fetch.
  FetchSettings fetch;
  // Overall time one fetch may take, from its start to its last byte.
  std::chrono::milliseconds pageDeadline{std::chrono::minutes(5)};
  std::chrono::milliseconds resourceDeadline{std::chrono::minutes(2)};
  // What the whole run may download; past it the remaining references are not fetched.
  std::uint64_t runByteBudget = std::uint64_t{1} << 30;
  // Transfers in flight at once, in all and to one host; 1 fetches one at a time.
  int jobs = 8;
  int jobsPerHost = 6;
  // Called after the links are rewritten and before the copy is checked (tests
  // use it to spoil a copy on purpose).
  std::function<void()> beforeOfflineCheck;
  // Module pages carry their modules in an import map of data: addresses, so
  // that the copy runs when opened from disk; false keeps them plain files.
  bool moduleInlining = true;
};

}  // namespace lumivex
