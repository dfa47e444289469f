// What runs that died before their commit ended leave beside their page, and
// how the next run into the folder clears it.
#pragma once

#include <string>
#include <vector>

#include "primitives/text/text.h"

namespace lumivex {

// Clears the staging folders in `pageFolder` whose run is over, finishing or
// undoing their move into place as their marker tells, and removes them.
//
// A leftover is touched only when it is provably ours: a real folder named
// exactly as a staging folder is, whose run is over because no one holds its
// page's lock (the caller holds the lock of `heldPageFileName`, so that page's
// staging folders are over without asking), and whose marker, when there is
// one, is a small file naming the very page and data folder a staging folder
// of that name would hold. A staging folder of a live run is left alone
// silently; anything else of that shape is left alone too, with one status
// line each, which this returns.
std::vector<Text> RemoveLeftoversOfAbortedRuns(const Text& pageFolder, const std::string& heldPageFileName);

}  // namespace lumivex
