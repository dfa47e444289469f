// The state one grab run shares with the front end that owns it.
//
// Owned by the front end and passed by reference, never a global. The save
// locations may be re-derived on the window's thread while a run reads them,
// so they are reached only through the guarded accessors.
#pragma once

#include <mutex>

#include "primitives/text/text.h"

namespace lumivex {

struct SaveLocations {
  Text pageFolder;      // folder of the main page path, with its last "/"
  Text dataFolderName;  // base name of the main page followed by "data/"
};

struct JobState {
  Text siteRoot;  // scheme and host of the page address, no trailing "/"
  bool hasRunBefore = false;
  // Where default main page paths go (no trailing "/"); empty: the program's
  // folder. Set once by the front end before the first default path.
  Text defaultPageFolder;

  SaveLocations Locations() const {
    std::lock_guard lock(locationsMutex_);
    return locations_;
  }
  void SetLocations(SaveLocations locations) {
    std::lock_guard lock(locationsMutex_);
    locations_ = std::move(locations);
  }

 private:
  mutable std::mutex locationsMutex_;
  SaveLocations locations_;
};

}  // namespace lumivex
