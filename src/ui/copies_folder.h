// Where the window puts its default copies.
#pragma once

#include "primitives/text/text.h"

namespace lumivex::ui {

// An installed window (no LUMIVEX_HOME, started from an installation) puts
// its copies where a person looks for what came from the web: the desktop's
// download folder, under Lumivex/. Otherwise empty: the copies go to the
// program's folder, as in a build folder and in every test.
Text DefaultCopiesFolder();

}  // namespace lumivex::ui
