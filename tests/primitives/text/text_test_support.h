// Helpers shared by the text tests: readable failure output for Text and a
// guard that restores the process-wide code page.
#pragma once

#include <cstdio>
#include <ostream>
#include <string>

#include "primitives/text/text.h"

namespace lumivex {

// Shows bytes outside printable ASCII as \xNN so that unit boundaries can be read.
inline std::string Escaped(std::string_view bytes) {
  std::string out;
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7F && byte != '\\') {
      out += c;
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", byte);
      out += hex;
    }
  }
  return out;
}

inline void PrintTo(const Text& text, std::ostream* os) { *os << '"' << Escaped(text.view()) << '"'; }

// Switches the code page for one block of cases and switches it back after.
class CodePageGuard {
 public:
  explicit CodePageGuard(CodePage page) : saved_(CurrentCodePage()) { SetCodePage(page); }
  ~CodePageGuard() { SetCodePage(saved_); }
  CodePageGuard(const CodePageGuard&) = delete;
  CodePageGuard& operator=(const CodePageGuard&) = delete;

 private:
  CodePage saved_;
};

}  // namespace lumivex
