/*
 * Builds a copy of the text byte by byte and turns each control byte into a visible escape, so
 * byte 0x1B becomes "\x1b".
 */
#include "grab/run/control_bytes.h"

#include <string>

namespace lumivex {

Text EscapeControlBytes(const Text& text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string shown;
  for (const char c : text.view()) {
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

}  // namespace lumivex
