#include "grab/download/list_files.h"

#include "primitives/files.h"

namespace lumivex {

Text EntryListPath() { return ConcatText(RunDirectory(), "/temp.txt"); }
Text StylesheetListPath() { return ConcatText(RunDirectory(), "/temp_css.txt"); }

}  // namespace lumivex
