// The rules every reading of module code keeps, whatever its bytes.
#pragma once

#include <string_view>

#include "checks/fault.h"

namespace lumivex::fuzz {

// Reads `input` as module code. Every specifier and string must stand inside
// the input between two equal quotes, none overlapping another, in order;
// every `import.meta` must read "import" … "meta". When the code was read to
// its end (complete), a static import put after it must be found as its last
// specifier, and a line break put in front (of code without a hashbang) must
// move everything by one byte, and every specifier and string written again
// as a hostile address, escaped for its quote, must leave the same kinds of
// tokens and read back as that address.
// Read as the JSON of an import map, its entries must read back the same from
// the map written for the copy, which holds no "<".
Fault CheckModuleScan(std::string_view input);

}  // namespace lumivex::fuzz
