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

// What one document carries in all: past it, further sprites stay linked, so
// that a page naming many large sprites neither holds them all in memory nor
// grows without end.
constexpr std::size_t kMaxCarriedBytes = 8 * 1024 * 1024;

// The saved file's text; empty when it is missing or past the cap, which is
// then no sprite.
Bytes SpriteFile(const Text& path) {
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(std::string(path.view()), error);
  if (error || size > kMaxInlinedSpriteBytes) return {};
  return ReadWholeFile(path);
}

// The id a <use> of the page (not of an srcdoc) names in another file; empty
// when it is none a carried sprite can answer.
std::string_view SpriteIdOf(const ReferenceSite& site, std::size_t documentSize) {
  if (site.useTagLead == 0 || site.srcdocLevels > 0 || site.useTagLead > site.value.begin ||
      site.value.end > documentSize) {
    return {};
  }
  const std::string_view fragment = SplitFragment(site.written).fragment;
  if (fragment.size() < 2 || !IsSpriteId(fragment.substr(1))) return {};
  return fragment.substr(1);
}

// The sprites one document carries, each file read once.
class CarriedSprites {
 public:
  explicit CarriedSprites(const SavedDocument& document)
      : folder_(LeftPart(document.path, FindLastText(document.path, "/", true))) {}

  // The prefix of the ids of the sprite at `link` (from the document's
  // folder); nullopt when it stays linked. The first time, the sprite is
  // inserted at `insertAt`.
  const std::optional<std::string>& PrefixFor(const Text& link, std::size_t insertAt, std::vector<Edit>& edits) {
    const auto [entry, first] = prefixes_.try_emplace(std::string(link.view()));
    if (!first) return entry->second;
    const std::string prefix = "lumivex-sprite" + std::to_string(prefixes_.size()) + "-";
    std::optional<std::string> block = InlinedSprite(SpriteFile(ConcatText(folder_, link)).view(), prefix);
    if (block && block->size() <= kMaxCarriedBytes - carried_) {
      carried_ += block->size();
      edits.push_back({{insertAt, insertAt}, std::move(*block)});
      entry->second = prefix;
    }
    return entry->second;
  }

 private:
  Text folder_;
  std::size_t carried_ = 0;
  std::unordered_map<std::string, std::optional<std::string>> prefixes_;  // by link
};

}  // namespace

std::vector<Edit> SpriteEdits(const SavedDocument& document, std::string_view bytes, const RunRecord& record) {
  std::vector<Edit> edits;
  CarriedSprites sprites(document);
  for (const ReferenceSite& site : document.sites) {
    const std::string_view id = SpriteIdOf(site, bytes.size());
    if (id.empty()) continue;
    const AddressOutcome* outcome = record.OutcomeFor(document, site);
    if (outcome == nullptr || !outcome->saved) continue;
    const Text& link = document.isPage ? outcome->linkFromPage : outcome->linkFromStylesheet;
    const std::optional<std::string>& prefix = sprites.PrefixFor(link, site.value.begin - site.useTagLead, edits);
    if (prefix) edits.push_back({site.value, WrittenForSyntax("#" + *prefix + std::string(id), site.syntax)});
  }
  return edits;
}

}  // namespace lumivex
