// The local names of one run: one address, one name; one name, one address.
#pragma once

#include <string>
#include <unordered_map>
#include <unordered_set>

#include "primitives/text/text.h"

namespace lumivex {

class LocalNames {
 public:
  // The name the address with `key` is saved and linked under. The first
  // address to want a name gets it; a different address whose name is taken
  // gets "-2", "-3" … before the extension. Names are compared without letter
  // case, so a copy moved to a case-blind file system keeps them apart.
  const Text& NameFor(const std::string& key, const Text& resolvedUrl);

 private:
  std::unordered_map<std::string, Text> byKey_;
  std::unordered_set<std::string> taken_;  // folded names
};

}  // namespace lumivex
