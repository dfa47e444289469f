/*
 * Finds the browser program to run. FindBrowser takes the variable's value as a path when it holds
 * a slash, otherwise as a name searched on PATH, and falls back to searching PATH for the default
 * name. Each failure comes back as a NotFound location with a reason for the log, not as an empty
 * path alone.
 */
#include "primitives/browser/browser_location.h"

#include <unistd.h>

#include <cstdlib>
#include <string_view>

namespace lumivex::browser {
namespace {

bool IsRunnableFile(const std::string& path) {
  // The file must be executable and not a folder: access() also reports a folder as X_OK, but only
  // a folder resolves with "/." appended.
  return ::access(path.c_str(), X_OK) == 0 && ::access((path + "/.").c_str(), F_OK) != 0;
}

// The first runnable file named `name` in the folders of PATH, or "".
std::string SearchPath(const std::string& name) {
  const char* pathVariable = std::getenv("PATH");
  std::string_view folders = pathVariable != nullptr ? pathVariable : "/usr/local/bin:/usr/bin:/bin";
  while (true) {
    const std::size_t colon = folders.find(':');
    std::string folder(folders.substr(0, colon));
    // An empty PATH entry, as in "a::b" or after a trailing colon, stands for the current folder.
    if (folder.empty()) folder = ".";
    const std::string candidate = folder + "/" + name;
    if (IsRunnableFile(candidate)) return candidate;
    if (colon == std::string_view::npos) return "";
    folders.remove_prefix(colon + 1);
  }
}

BrowserLocation NotFound(std::string reason) {
  return BrowserLocation{"", BrowserError{BrowserFailure::NotFound, std::move(reason)}};
}

}  // namespace

BrowserLocation FindBrowser() {
  const char* chosen = std::getenv(kBrowserVariable);
  if (chosen != nullptr && *chosen != '\0') {
    const std::string value = chosen;
    if (value.find('/') == std::string::npos) {
      const std::string found = SearchPath(value);
      if (found.empty()) return NotFound(std::string(kBrowserVariable) + "=" + value + " is not on PATH");
      return BrowserLocation{found, {}};
    }
    if (!IsRunnableFile(value)) return NotFound(std::string(kBrowserVariable) + "=" + value + " is not a runnable file");
    return BrowserLocation{value, {}};
  }
  const std::string found = SearchPath(kDefaultBrowserName);
  if (found.empty()) return NotFound(std::string(kDefaultBrowserName) + " is not on PATH");
  return BrowserLocation{found, {}};
}

}  // namespace lumivex::browser
