// How a fuzz target ends on a fault: the message, then abort(), so that
// libFuzzer keeps the input that caused it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "checks/fault.h"

namespace lumivex::fuzz {

inline std::string_view AsBytes(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

inline void StopOnFault(const Fault& fault) {
  if (!fault) return;
  std::fprintf(stderr, "fault: %s\n", fault->c_str());
  std::abort();
}

}  // namespace lumivex::fuzz
