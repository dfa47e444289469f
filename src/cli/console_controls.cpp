#include "cli/console_controls.h"

#include <cstdio>

namespace lumivex::cli {

void ConsoleControls::OnStatusAppended(const Text& piece) {
  const Text plain = ReplaceText(piece, "\r\n", "\n", true);
  std::fwrite(plain.c_str(), 1, plain.str().size(), stdout);
  std::fflush(stdout);
}

}  // namespace lumivex::cli
