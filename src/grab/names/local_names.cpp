/*
 * Gives each address key one local name that is unique under case folding; a key seen before gets
 * back its first name.
 */
#include "grab/names/local_names.h"

#include "grab/names/name_fold.h"
#include "grab/names/resolve.h"
#include "grab/names/short_hash.h"

namespace lumivex {

const Text& LocalNames::NameFor(const std::string& key, const Text& resolvedUrl, NameKind kind,
                                CodePage charset, std::string_view ending) {
  if (const auto found = byKey_.find(key); found != byKey_.end()) return found->second;
  const Text local = LocalName(resolvedUrl, kind, charset, ending);
  const Text wanted = tagged_ ? TaggedName(local, ShortHash(key).substr(0, 8), charset) : local;
  std::string folded = FoldedName(wanted.view(), charset);
  Text name = wanted;
  if (taken_.count(folded) != 0) {
    // Numbering starts at "-2" for each wanted folded name and resumes where it last stopped,
    // skipping numbers that are already taken.
    int& number = nextNumber_.try_emplace(folded, 2).first->second;
    do {
      name = NumberedName(wanted, number++, charset);
      folded = FoldedName(name.view(), charset);
    } while (taken_.count(folded) != 0);
  }
  taken_.insert(std::move(folded));
  // Elements of an unordered_map keep their address across rehashing, so the returned reference
  // stays valid as more names are added.
  return byKey_.emplace(key, name).first->second;
}

}  // namespace lumivex
