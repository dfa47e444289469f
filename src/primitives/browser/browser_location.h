// Where the browser program is: the LUMIVEX_BROWSER variable when set (a path,
// or a name looked up on PATH), else `chromium` on PATH.
#pragma once

#include <string>

#include "primitives/browser/browser_failure.h"

namespace lumivex::browser {

inline constexpr const char* kBrowserVariable = "LUMIVEX_BROWSER";
inline constexpr const char* kDefaultBrowserName = "chromium";

struct BrowserLocation {
  std::string path;    // absolute path of a runnable file; empty when not found
  BrowserError error;  // NotFound with the reason when not found
  bool found() const { return !error.failed(); }
};

BrowserLocation FindBrowser();

}  // namespace lumivex::browser
