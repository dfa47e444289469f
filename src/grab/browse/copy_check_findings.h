// What the copy did in the browser that the original did not, and how the
// status log says it.
#pragma once

#include <vector>

#include "grab/browse/page_observation.h"
#include "grab/run/failed_reference.h"

namespace lumivex {

struct CopyCheckFindings {
  std::vector<FailedReference> failedLoads;   // the copy's loads that failed where the original's did not
  std::vector<FailedReference> requests;      // every network request of the copy (all of them refused)
  std::vector<FailedReference> scriptErrors;  // the copy's script errors the original did not raise

  bool Clean() const { return failedLoads.empty() && requests.empty() && scriptErrors.empty(); }
};

// The copy's observation less what the original did too: a failed load whose
// file name failed in the original as well, an error whose message the
// original raised as often. Every network request of the copy counts: a copy
// opened from disk has no business on the network. `copyAddress` stands for
// an error or load that names no address.
CopyCheckFindings CompareWithOriginal(const PageObservation& original, const PageObservation& copy,
                                      const Text& copyAddress);

// "浏览器检查：加载失败 F 个，联网请求 N 个，脚本错误 E 个".
Text CopyCheckLine(const CopyCheckFindings& findings);

// The findings as the failure list writes them, "失败：<address>（<reason>）",
// failed loads first, then requests, then errors; the first kListedFailures,
// then "……共 M 个" when there are more.
std::vector<Text> CopyCheckListLines(const CopyCheckFindings& findings);

}  // namespace lumivex
