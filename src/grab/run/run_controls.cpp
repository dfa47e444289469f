/*
 * Appends one status line, its control bytes escaped, ending in CR LF.
 */
#include "grab/run/run_controls.h"

#include "grab/run/control_bytes.h"

namespace lumivex {

void AppendStatus(RunControls& controls, const Text& message) {
  controls.AppendStatusText(ConcatText(EscapeControlBytes(message), "\r\n"));
}

}  // namespace lumivex
