// How far a run is: what its front end shows while it goes on.
#pragma once

#include <cstdint>

namespace lumivex {

struct RunProgress {
  int filesDone = 0;        // the page and the resources saved so far
  int filesTotal = 0;       // the page and every fetch planned so far; grows as the passes find more
  std::uint64_t bytes = 0;  // body bytes received so far, counted as they arrive
  bool finished = false;    // the run's last report: the figures are final
  int filesFailed = 0;      // fetches that ended without a saved file, a stop's unfetched files included
};

}  // namespace lumivex
