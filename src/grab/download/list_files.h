// The two list files in the program's folder through which the download
// passes tell link rewriting what was downloaded: one reference a line, CR LF.
#pragma once

#include "primitives/text.h"

namespace lumivex {

// Every downloaded reference, in the order of the passes.
Text EntryListPath();
// The downloaded stylesheets alone.
Text StylesheetListPath();

}  // namespace lumivex
