// Recording a collected value: the one gate every collector's values pass.
#include "grab/scan/collectors.h"
#include "grab/scan/scan_passes.h"
#include "grab/names/text_prefix.h"

namespace lumivex {

bool NamesNothingToDownload(const Text& value) {
  // Leading white space (a value split over lines) does not hide a scheme.
  std::string_view rest = value.view();
  const std::size_t first = rest.find_first_not_of(" \t\r\n\f\v");
  if (first == std::string_view::npos) return true;
  const Text trimmed = Text::FromBytesUpToZero(rest.substr(first));

  for (const char* prefix : {"data:", "javascript:", "about:", "blob:", "mailto:", "#"}) {
    if (BeginsWithIgnoringCase(trimmed, prefix)) return true;
  }
  return false;
}

void RecordReference(const Text& value, TextList& list, ScanContext& scan) {
  if (NamesNothingToDownload(value)) return;
  // Part of anything recorded earlier in the run, in any letter case: skipped.
  if (FindText(scan.seenText, value, true) != -1) return;
  list.Append(value);
  scan.seenText += value;
}

}  // namespace lumivex
