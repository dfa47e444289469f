// What the page asked for while it ran in a browser, and what the copy needs
// of it: the addresses its code fetched as data, which the copy answers from
// the saved files.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "primitives/text/text.h"

namespace lumivex {

// What the browser said a request was for.
enum class RuntimeKind { Document, Stylesheet, Script, Image, Font, Media, Data, Other };

struct RuntimeRequest {
  Text url;  // absolute, as the page asked for it
  RuntimeKind kind = RuntimeKind::Other;
};

// Runs the page in a browser after the static passes and answers what it
// requested; nullopt when no browser could run it (it says why itself, in
// one status line).
using RuntimeDiscovery = std::function<std::optional<std::vector<RuntimeRequest>>()>;

struct RuntimeRecord {
  // The page ran in a browser: the copy carries the script that maps the
  // addresses its code makes to the saved files.
  bool discovered = false;
  // Keys (AddressKey) of the addresses the page fetched with fetch() or
  // XMLHttpRequest: their saved data goes into the copy, since a page opened
  // from disk may not fetch files.
  std::unordered_set<std::string> dataKeys;
};

}  // namespace lumivex
