// What the fetch tests share: loopback-only settings with short limits.
#pragma once

#include <chrono>
#include <string>

#include "primitives/fetch/fetch.h"

namespace lumivex::test {

inline Text T(const std::string& bytes) { return Text::FromBytesUpToZero(bytes); }

// Loopback only, and short enough that a failing case takes seconds.
inline FetchSettings LocalSettings() {
  FetchSettings settings;
  settings.noProxy = true;
  settings.connectTimeout = std::chrono::seconds(5);
  settings.stallTimeout = std::chrono::seconds(5);
  return settings;
}

}  // namespace lumivex::test
