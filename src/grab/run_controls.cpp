#include "grab/run_controls.h"

namespace lumivex {

void AppendStatus(RunControls& controls, const Text& message) {
  controls.AppendStatusText(ConcatText(message, "\r\n"));
}

}  // namespace lumivex
