// The rules every scan of a page or stylesheet keeps, whatever its bytes.
#pragma once

#include <string_view>

#include "checks/fault.h"

namespace lumivex::fuzz {

// Scans `input` as a page (every collector) and as a stylesheet, and detects
// its charset, without pauses. Every recorded site must stand inside the
// input, its span must clean to the value it records, and that value must
// name something; the attributes noted for removal must stand inside the
// input too; the charset is "GBK" or "UTF". A line break put in front of the
// input must move every site by one byte and change nothing else.
Fault CheckPageScan(std::string_view input);

}  // namespace lumivex::fuzz
