#include "grab/run/failure_list.h"

namespace lumivex {

std::vector<Text> FailureListLines(const std::vector<FailedReference>& failures) {
  std::vector<Text> lines;
  for (std::size_t i = 0; i < failures.size() && i < kListedFailures; ++i) {
    lines.push_back(ConcatText(ConcatText("失败：", failures[i].address), "（", failures[i].reason, "）"));
  }
  if (failures.size() > kListedFailures) {
    lines.push_back(ConcatText("……共 ", NumberToText(static_cast<double>(failures.size())), " 个"));
  }
  return lines;
}

}  // namespace lumivex
