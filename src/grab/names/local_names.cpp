#include "grab/names/local_names.h"

#include "grab/names/resolve.h"

namespace lumivex {
namespace {

std::string Folded(const Text& name) { return ToLowerCase(name).str(); }

}  // namespace

const Text& LocalNames::NameFor(const std::string& key, const Text& resolvedUrl) {
  if (const auto found = byKey_.find(key); found != byKey_.end()) return found->second;
  const Text base = LocalName(resolvedUrl);
  Text name = base;
  for (int number = 2; taken_.count(Folded(name)) != 0; ++number) name = NumberedName(base, number);
  taken_.insert(Folded(name));
  return byKey_.emplace(key, name).first->second;
}

}  // namespace lumivex
