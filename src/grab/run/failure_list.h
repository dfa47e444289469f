// The failures of a run as listed after its summary line.
#pragma once

#include <cstddef>
#include <vector>

#include "grab/run/failed_reference.h"

namespace lumivex {

// How many failures are listed one by one; past them, one line counts them all.
inline constexpr std::size_t kListedFailures = 20;

// "失败：<address>（<reason>）" for each of the first kListedFailures, then,
// when there are more, "……共 M 个" with M the count of all of them.
std::vector<Text> FailureListLines(const std::vector<FailedReference>& failures);

}  // namespace lumivex
