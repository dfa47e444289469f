/*
 * Walks a srcset value from left to right, taking each candidate's address as its run of non-space
 * bytes and skipping its descriptors up to the next comma.
 */
#include "grab/scan/srcset.h"

#include "primitives/text/ascii.h"

namespace lumivex {
std::vector<Span> SrcsetCandidates(std::string_view text, Span value) {
  std::vector<Span> candidates;
  std::size_t at = value.begin;
  while (at < value.end) {
    while (at < value.end && (ascii::IsSpace(text[at]) || text[at] == ',')) ++at;
    const std::size_t start = at;
    while (at < value.end && !ascii::IsSpace(text[at])) ++at;
    std::size_t end = at;
    // In "a.png,b.png 2x", the first run is "a.png,b.png"; the run ends in "2x", not a comma, so
    // it is taken as one address and "2x" is skipped as a descriptor.
    const bool endedByComma = end > start && text[end - 1] == ',';
    while (end > start && text[end - 1] == ',') --end;
    if (end > start) candidates.push_back({start, end});
    if (endedByComma) continue;
    // The descriptors ("2x", "100w") run to the next comma.
    while (at < value.end && text[at] != ',') ++at;
  }
  return candidates;
}

}  // namespace lumivex
