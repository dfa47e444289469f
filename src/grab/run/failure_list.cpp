/*
 * Formats up to kListedFailures failures as lines, then adds a count line when there are more. For
 * example, 25 failures give 20 lines plus one counting all 25, while exactly 20 give no count
 * line.
 */
#include "grab/run/failure_list.h"

#include "grab/run/status_texts.h"

namespace lumivex {

std::vector<Text> FailureListLines(const std::vector<FailedReference>& failures) {
  std::vector<Text> lines;
  for (std::size_t i = 0; i < failures.size() && i < kListedFailures; ++i) {
    lines.push_back(ConcatText(ConcatText(status::kFailureLine, failures[i].address), status::kReasonOpen, failures[i].reason,
                               status::kClose));
  }
  if (failures.size() > kListedFailures) {
    lines.push_back(ConcatText(status::kFailuresInAll, NumberToText(static_cast<double>(failures.size())), status::kCount));
  }
  return lines;
}

}  // namespace lumivex
