/*
 * Renders bytes as one quoted line: printable ASCII other than the backslash and double quote
 * stays, every other byte becomes \xNN, and an input longer than `limit` is cut and its full size
 * appended.
 */
#include <cstdio>

#include "checks/fault.h"

namespace lumivex::fuzz {

std::string Printable(std::string_view bytes, std::size_t limit) {
  std::string out = "\"";
  for (std::size_t i = 0; i < bytes.size() && i < limit; ++i) {
    const auto byte = static_cast<unsigned char>(bytes[i]);
    if (byte >= 0x20 && byte < 0x7F && byte != '\\' && byte != '"') {
      out += static_cast<char>(byte);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", byte);
      out += hex;
    }
  }
  out += '"';
  if (bytes.size() > limit) out += "… (" + std::to_string(bytes.size()) + " bytes)";
  return out;
}

}  // namespace lumivex::fuzz
