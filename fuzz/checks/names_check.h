// The rules every local name keeps, whatever the address it is made from.
#pragma once

#include <string_view>

#include "checks/fault.h"

namespace lumivex::fuzz {

// Reads `input` as lines: the first is the page's address, each further line
// (up to eight) a reference found on it. In both code pages, each reference
// is resolved and named as a resource, a stylesheet and a document, in the
// charset of the code page (LocalName, NumberedName, and LocalNames::NameFor
// under its address key and under two more keys that want the same name).
// Every name must be one flat file in the data folder: no "/", no zero byte,
// not empty, not "." or "..", at most 200 bytes, no device name of Windows
// before its first "."; a stylesheet's ends in ".css", a document's in
// ".html". NameFor must keep one name per key and give different keys names
// that differ in small letters.
Fault CheckNames(std::string_view input);

}  // namespace lumivex::fuzz
