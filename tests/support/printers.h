// Readable GoogleTest output for the engine's value types: Bytes shown with
// bytes outside printable ASCII as \xNN, FetchError by name.
#pragma once

#include <cstdio>
#include <ostream>
#include <string_view>

#include "primitives/fetch/fetch.h"
#include "primitives/text/text.h"

namespace lumivex {

// GoogleTest finds this through argument-dependent lookup in lumivex whenever a Bytes value shows
// up in a failed assertion.
inline void PrintTo(const Bytes& bytes, std::ostream* os) {
  *os << "Bytes(\"";
  for (const char c : bytes.view()) {
    const auto byte = static_cast<unsigned char>(c);
    // Backslash and double quote are hex-escaped along with non-printable bytes, so the quoted
    // output reads only one way: a line feed prints as \x0A and `"` as \x22.
    if (byte >= 0x20 && byte < 0x7F && byte != '\\' && byte != '"') {
      *os << c;
    } else {
      // Holds the four characters of "\xNN" and the terminating zero.
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", byte);
      *os << hex;
    }
  }
  *os << "\")";
}

inline const char* FetchErrorName(FetchError error) {
  switch (error) {
    case FetchError::None: return "None";
    case FetchError::BadUrl: return "BadUrl";
    case FetchError::CannotResolve: return "CannotResolve";
    case FetchError::CannotConnect: return "CannotConnect";
    case FetchError::TimedOut: return "TimedOut";
    case FetchError::Tls: return "Tls";
    case FetchError::TooLarge: return "TooLarge";
    case FetchError::Cancelled: return "Cancelled";
    case FetchError::Other: return "Other";
    case FetchError::CannotWrite: return "CannotWrite";
  }
  // Reached only for a value outside the listed enumerators.
  return "?";
}

// Lets failed assertions show the name instead of a number.
inline void PrintTo(FetchError error, std::ostream* os) { *os << FetchErrorName(error); }

}  // namespace lumivex
