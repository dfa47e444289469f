#include "grab/rewrite/sprite_edits.h"

#include <filesystem>
#include <optional>
#include <string>
#include <unordered_map>

#include "grab/names/address_key.h"
#include "grab/rewrite/sprite_copy.h"
#include "grab/scan/value_reading.h"
#include "primitives/files/files.h"

namespace lumivex {
namespace {

// The saved file's text; empty when it is missing or past the cap, which is
// then no sprite.
Bytes SpriteFile(const Text& path) {
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(std::string(path.view()), error);
  if (error || size > kMaxInlinedSpriteBytes) return {};
  return ReadWholeFile(path);
}

}  // namespace

std::vector<Edit> SpriteEdits(const SavedDocument& document, std::string_view bytes, const RunRecord& record) {
  std::vector<Edit> edits;
  // By the file's link: the prefix of its ids in the document, or nullopt
  // when it stays linked.
  std::unordered_map<std::string, std::optional<std::string>> prefixes;
  const Text folder = LeftPart(document.path, FindLastText(document.path, "/", true));
  for (const ReferenceSite& site : document.sites) {
    if (site.useTagLead == 0 || site.srcdocLevels > 0 || site.useTagLead > site.value.begin ||
        site.value.end > bytes.size()) {
      continue;
    }
    const std::string_view fragment = SplitFragment(site.written).fragment;
    if (fragment.size() < 2 || !IsSpriteId(fragment.substr(1))) continue;
    const AddressOutcome* outcome = record.OutcomeFor(document, site);
    if (outcome == nullptr || !outcome->saved) continue;
    const Text& link = document.isPage ? outcome->linkFromPage : outcome->linkFromStylesheet;
    const auto [entry, first] = prefixes.try_emplace(std::string(link.view()));
    if (first) {
      const std::string prefix = "lumivex-sprite" + std::to_string(prefixes.size()) + "-";
      const Bytes sprite = SpriteFile(ConcatText(folder, link));
      if (std::optional<std::string> block = InlinedSprite(sprite.view(), prefix)) {
        const std::size_t tag = site.value.begin - site.useTagLead;
        edits.push_back({{tag, tag}, std::move(*block)});
        entry->second = prefix;
      }
    }
    if (!entry->second) continue;
    edits.push_back({site.value, WrittenForSyntax("#" + *entry->second + std::string(fragment.substr(1)), site.syntax)});
  }
  return edits;
}

}  // namespace lumivex
