/*
 * Writes the run record's two lists into the run directory, one entry per CR LF line.
 */
#include "grab/download/list_files.h"

#include "primitives/files/files.h"

namespace lumivex {
namespace {

Bytes Lines(const TextList& list) {
  std::string lines;
  for (int i = 1; i <= list.Count(); ++i) lines.append(list[i].view()).append("\r\n");
  return Bytes(std::move(lines));
}

}  // namespace

Text EntryListPath() { return ConcatText(RunDirectory(), "/temp.txt"); }
Text StylesheetListPath() { return ConcatText(RunDirectory(), "/temp_css.txt"); }

bool WriteListFiles(const RunRecord& record) {
  // Written before the stylesheet file and its result held, so a failure here does not skip that
  // file.
  const bool entries = WriteWholeFile(EntryListPath(), Lines(record.entryList()));
  return WriteWholeFile(StylesheetListPath(), Lines(record.stylesheetList())) && entries;
}

}  // namespace lumivex
