// The two list files in the program's folder: the record of the last run, one
// reference a line, CR LF. Each is replaced whole at the end of a run, so two
// runs at once never mix their lines.
#pragma once

#include "grab/run/run_record.h"

namespace lumivex {

// Every saved reference, in the order of the passes.
Text EntryListPath();
// The saved stylesheets alone.
Text StylesheetListPath();

// Writes both files from the run's record, each to a temporary file renamed
// into place; false when either could not be written.
bool WriteListFiles(const RunRecord& record);

}  // namespace lumivex
