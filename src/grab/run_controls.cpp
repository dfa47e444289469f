#include "grab/run_controls.h"

#include <string>

namespace lumivex {
namespace {

// Control bytes from a page (a reference may hold an escape sequence) would
// act on a terminal or garble the status box: they are shown as "\xNN".
Text Printable(const Text& message) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string shown;
  for (const char c : message.view()) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) {
      shown += "\\x";
      shown += kHex[byte >> 4];
      shown += kHex[byte & 0xF];
    } else {
      shown += c;
    }
  }
  return Text::FromOwnedBytesUpToZero(std::move(shown));
}

}  // namespace

void AppendStatus(RunControls& controls, const Text& message) {
  controls.AppendStatusText(ConcatText(Printable(message), "\r\n"));
}

}  // namespace lumivex
