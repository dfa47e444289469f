// Settings of one run that the front ends may change.
#pragma once

#include "primitives/fetch.h"

namespace lumivex {

struct RunOptions {
  // Pause of the scanning loops per handled tag, block or value; 0 turns it off.
  int scanPauseMs = 1;
  FetchSettings fetch;
};

}  // namespace lumivex
