/*
 * Writes one status log line: the message with its control bytes escaped, then "\r\n".
 */
#include "grab/run_controls.h"

#include "grab/control_bytes.h"

namespace lumivex {

void AppendStatus(RunControls& controls, const Text& message) {
  controls.AppendStatusText(ConcatText(EscapeControlBytes(message), "\r\n"));
}

}  // namespace lumivex
