// What tests need to run the engine quickly against local servers and read
// what it logged.
#pragma once

#include <string>
#include <vector>

#include "grab/run/run_options.h"

namespace lumivex::test {

// Pauses off, no environment proxy, time-outs of seconds.
RunOptions QuickRunOptions();

// `text` cut at every `lineEnd`; a last piece without a line end is kept.
std::vector<std::string> SplitLines(const std::string& text, const std::string& lineEnd = "\r\n");

}  // namespace lumivex::test
