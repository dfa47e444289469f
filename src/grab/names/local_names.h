// The local names of one run: one address, one name; one name, one address.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "grab/names/name_kind.h"
#include "primitives/text/text.h"

namespace lumivex {

class LocalNames {
 public:
  LocalNames() = default;
  // `tagged`: every name carries "-" and the first 8 hexadecimal digits of
  // the FNV-1a 64 hash of its key before its extension ("a.png" →
  // "a-1f2e3d4c.png"), so that an address gets the same name whichever
  // other addresses a set of runs names (the numbering below then only
  // parts hash collisions).
  explicit LocalNames(bool tagged) : tagged_(tagged) {}

  // The name the address with `key` is saved and linked under (LocalName of
  // `resolvedUrl`, of `kind`, read in `charset`, a resource ending in
  // `ending` when one is given). The first address to want a
  // name gets it; a different address whose name is taken gets "-2", "-3" …
  // before the extension. Names are compared with their letter case folded
  // (Unicode's, not ASCII's alone), so a copy moved to a case-blind file
  // system keeps them apart. Each name's next number is kept, so naming N
  // addresses that want one name takes time linear in N; a number already
  // taken (by an address whose own name reads "x-3.png") is skipped.
  const Text& NameFor(const std::string& key, const Text& resolvedUrl, NameKind kind = NameKind::resource,
                      CodePage charset = CurrentCodePage(), std::string_view ending = {});

 private:
  bool tagged_ = false;
  std::unordered_map<std::string, Text> byKey_;
  std::unordered_set<std::string> taken_;               // folded names
  std::unordered_map<std::string, int> nextNumber_;     // folded name wanted -> next number to try
};

}  // namespace lumivex
