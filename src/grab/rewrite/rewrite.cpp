#include "grab/rewrite/rewrite.h"

#include "grab/names/address.h"
#include "grab/names/address_key.h"
#include "grab/rewrite/edits.h"
#include "grab/scan/value_reading.h"
#include "primitives/files/files.h"

namespace lumivex {
namespace {

// A value written into an srcdoc attribute, escaped as any quoting of the
// attribute needs; once for each srcdoc level it stands inside.
std::string EscapedForSrcdoc(std::string value, int levels) {
  for (int level = 0; level < levels; ++level) {
    std::string escaped;
    for (const char c : value) {
      switch (c) {
        case '&': escaped += "&amp;"; break;
        case '"': escaped += "&quot;"; break;
        case '\'': escaped += "&#39;"; break;
        case '<': escaped += "&lt;"; break;
        case '>': escaped += "&gt;"; break;
        default: escaped += c;
      }
    }
    value = std::move(escaped);
  }
  return value;
}

// The new value of a site whose address has `outcome` (nullptr: none),
// written as its place needs (escaped for its attribute, CSS or script
// string; bytes of 0x80 and above percent-encoded, so a link to a local name
// in UTF-8 reads the same in a page of any charset).
std::optional<std::string> ValueFor(const SavedDocument& document, const ReferenceSite& site,
                                    const AddressOutcome* outcome) {
  if (HasControlByte(site.written)) return std::nullopt;
  if (outcome != nullptr && outcome->saved) {
    const Text& link = document.isPage ? outcome->linkFromPage : outcome->linkFromStylesheet;
    return WrittenForSyntax(std::string(link.view()) + std::string(SplitFragment(site.written).fragment),
                            site.syntax);
  }
  if (site.inScript || BeginsWithScheme(site.written)) return std::nullopt;
  return WrittenForSyntax(ResolveUrl(Text::FromBytesUpToZero(site.written), document.base).view(), site.syntax);
}

// Edits of a value carry the site's index; edits that drop an attribute carry
// it with kDrop set.
constexpr std::size_t kDrop = std::size_t{1} << (sizeof(std::size_t) * 8 - 1);

std::vector<EditAt> EditsFor(const SavedDocument& document, const RunRecord& record) {
  std::vector<EditAt> edits;
  edits.reserve(document.sites.size());
  for (std::size_t i = 0; i < document.sites.size(); ++i) {
    const ReferenceSite& site = document.sites[i];
    if (site.removeInCopy) {
      edits.push_back({*site.removeInCopy, i | kDrop});
      continue;
    }
    const AddressOutcome* outcome = record.OutcomeFor(document, site);
    if (!ValueFor(document, site, outcome)) continue;
    edits.push_back({site.value, i});
    if (outcome == nullptr || !outcome->saved) continue;
    for (const Span& attribute : site.dropWhenLocal) edits.push_back({attribute, i | kDrop});
  }
  return edits;
}

// Writes the document again with its edits; says so when it cannot, and
// false when the file could not be written (the copy is then not whole).
bool Rewrite(RunControls& controls, const SavedDocument& document, std::string_view bytes,
             const RunRecord& record, std::uint64_t maxBytes) {
  const ReplacementFor replacementFor = [&](std::size_t source) -> std::string {
    if (source & kDrop) return {};
    return RewrittenValue(document, document.sites[source], record).value_or(std::string());
  };
  switch (WriteWithEdits(document.path, bytes, EditsFor(document, record), replacementFor, maxBytes)) {
    case EditOutcome::Written:
    case EditOutcome::Unchanged:
      return true;
    case EditOutcome::TooLarge:
      // Left as saved on purpose: its links lead to the web, none to a missing file.
      AppendStatus(controls, ConcatText(document.path, " 链接未改写（改写后超过大小上限）"));
      return true;
    case EditOutcome::Failed:
      AppendStatus(controls, ConcatText(document.path, " 链接未改写（无法写入文件）"));
      return false;
  }
  return false;
}

}  // namespace

std::optional<std::string> RewrittenValue(const SavedDocument& document, const ReferenceSite& site,
                                          const RunRecord& record) {
  if (site.removeInCopy) return std::nullopt;
  std::optional<std::string> value = ValueFor(document, site, record.OutcomeFor(document, site));
  if (value && site.srcdocLevels > 0) return EscapedForSrcdoc(std::move(*value), site.srcdocLevels);
  return value;
}

bool RewriteLinks(RunControls& controls, const SavedDocument& page, std::string_view pageBytes,
                  const RunRecord& record, std::uint64_t maxBytes) {
  bool written = Rewrite(controls, page, pageBytes, record, maxBytes);
  // Each stylesheet is read back from disk on its own, so only one is in memory at a time.
  for (const SavedDocument& stylesheet : record.stylesheets) {
    const Bytes bytes = ReadWholeFile(stylesheet.path);
    written = Rewrite(controls, stylesheet, bytes.view(), record, maxBytes) && written;
  }
  for (const SavedDocument& framed : record.documents) {
    const Bytes bytes = ReadWholeFile(framed.path);
    written = Rewrite(controls, framed, bytes.view(), record, maxBytes) && written;
  }
  return written;
}

}  // namespace lumivex
