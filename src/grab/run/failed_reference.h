// One address a run could not save, and why.
#pragma once

#include "primitives/text/text.h"

namespace lumivex {

struct FailedReference {
  Text address;  // the absolute address fetched
  Text reason;   // as the status log says it: "HTTP 404", "无法连接" …
};

}  // namespace lumivex
