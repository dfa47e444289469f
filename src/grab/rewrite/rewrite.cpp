#include "grab/rewrite/rewrite.h"

#include <algorithm>

#include "grab/names/address.h"
#include "grab/names/address_key.h"
#include "grab/rewrite/charset_declaration.h"
#include "grab/rewrite/sprite_edits.h"
#include "grab/run/status_texts.h"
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

// Link edits carry this bit among the edits of one write, and another step's
// edits are numbered from 0: at one place, the other step's come first.
constexpr std::size_t kLink = std::size_t{1} << (sizeof(std::size_t) * 8 - 2);

// Spans sorted by their begin, each with the furthest end of those up to it:
// whether an edit overlaps one of them is then one binary search. An empty
// span overlaps an edit when it stands strictly inside it.
class SpanCover {
 public:
  explicit SpanCover(std::vector<Span> spans) : spans_(std::move(spans)) {
    std::sort(spans_.begin(), spans_.end(), [](const Span& a, const Span& b) { return a.begin < b.begin; });
    std::size_t furthest = 0;
    for (const Span& span : spans_) furthest_.push_back(furthest = std::max(furthest, span.end));
  }

  bool Overlaps(const Span& edit) const {
    const auto before = std::lower_bound(spans_.begin(), spans_.end(), edit.end,
                                         [](const Span& span, std::size_t end) { return span.begin < end; });
    const std::size_t count = static_cast<std::size_t>(before - spans_.begin());
    return count > 0 && furthest_[count - 1] > edit.begin;
  }

 private:
  std::vector<Span> spans_;
  std::vector<std::size_t> furthest_;
};

}  // namespace

std::optional<std::string> RewrittenValue(const SavedDocument& document, const ReferenceSite& site,
                                          const RunRecord& record) {
  if (site.removeInCopy) return std::nullopt;
  std::optional<std::string> value = ValueFor(document, site, record.OutcomeFor(document, site));
  if (value && site.srcdocLevels > 0) return EscapedForSrcdoc(std::move(*value), site.srcdocLevels);
  return value;
}

LinkEdits::LinkEdits(const SavedDocument& document, std::string_view bytes, const RunRecord& record)
    : document_(document), bytes_(bytes), record_(record), edits_(EditsFor(document, record)) {
  OrderEdits(edits_, bytes.size());
}

std::string LinkEdits::Replacement(std::size_t source) const {
  if (source & kDrop) return {};
  return RewrittenValue(document_, document_.sites[source], record_).value_or(std::string());
}

std::string LinkEdits::TextOf(Span span) const {
  std::string text;
  std::size_t copied = span.begin;
  auto edit = std::lower_bound(edits_.begin(), edits_.end(), span.begin,
                               [](const EditAt& edit, std::size_t begin) { return edit.span.begin < begin; });
  for (; edit != edits_.end() && edit->span.end <= span.end; ++edit) {
    text.append(bytes_.substr(copied, edit->span.begin - copied));
    text += Replacement(edit->source);
    copied = edit->span.end;
  }
  text.append(bytes_.substr(copied, span.end - copied));
  return text;
}

EditOutcome LinkEdits::Write(const std::vector<Edit>& extra, std::uint64_t maxBytes) {
  std::vector<Span> extraSpans;
  extraSpans.reserve(extra.size());
  for (const Edit& edit : extra) extraSpans.push_back(edit.span);
  const SpanCover cover(std::move(extraSpans));
  // In place: the list may be as long as the document has references.
  std::vector<EditAt> edits = std::move(edits_);
  std::erase_if(edits, [&](const EditAt& edit) { return cover.Overlaps(edit.span); });
  for (EditAt& edit : edits) edit.source |= kLink;
  for (std::size_t i = 0; i < extra.size(); ++i) edits.push_back({extra[i].span, i});
  const ReplacementFor replacementFor = [&](std::size_t source, std::string& scratch) -> std::string_view {
    if (source & kLink) return scratch = Replacement(source & ~kLink);
    return extra[source].make ? extra[source].make(scratch) : std::string_view(extra[source].replacement);
  };
  const KnownSize knownSize = [&](std::size_t source) -> std::optional<std::size_t> {
    if ((source & kLink) || !extra[source].make) return std::nullopt;
    return extra[source].madeSize;
  };
  return WriteWithEdits(document_.path, bytes_, std::move(edits), replacementFor, maxBytes, knownSize);
}

EditOutcome WriteDocument(LinkEdits links, const SavedDocument& document, std::string_view bytes,
                          const RunRecord& record, std::vector<Edit> extra, std::uint64_t maxBytes) {
  std::vector<Edit> declaration = CharsetDeclarationEdits(document, bytes, SavedKind::document);
  extra.insert(extra.end(), std::make_move_iterator(declaration.begin()), std::make_move_iterator(declaration.end()));
  std::vector<Edit> sprites = SpriteEdits(document, bytes, record);
  if (sprites.empty()) return links.Write(extra, maxBytes);
  // Appended and taken off again: `extra` may hold a megabyte import map.
  const std::size_t withoutSprites = extra.size();
  extra.insert(extra.end(), std::make_move_iterator(sprites.begin()), std::make_move_iterator(sprites.end()));
  const EditOutcome outcome = links.Write(extra, maxBytes);
  if (outcome != EditOutcome::TooLarge) return outcome;
  extra.resize(withoutSprites);
  return LinkEdits(document, bytes, record).Write(extra, maxBytes);
}

bool ReportLinkRewrite(RunControls& controls, const Text& path, EditOutcome outcome) {
  switch (outcome) {
    case EditOutcome::Written:
    case EditOutcome::Unchanged:
      return true;
    case EditOutcome::TooLarge:
      // Left as saved on purpose: its links lead to the web, none to a missing file.
      AppendStatus(controls, ConcatText(path, status::kLinksNotRewritten, status::kOverSizeLimit, status::kClose));
      return true;
    case EditOutcome::Failed:
      AppendStatus(controls, ConcatText(path, status::kLinksNotRewritten, status::kCannotWrite, status::kClose));
      return false;
  }
  return false;
}

bool RewriteStylesheetsAndFrames(RunControls& controls, const RunRecord& record, std::uint64_t maxBytes) {
  bool written = true;
  const auto report = [&](const SavedDocument& document, EditOutcome outcome) {
    written = ReportLinkRewrite(controls, document.path, outcome) && written;
  };
  // Each is read back from disk on its own, so only one is in memory at a time.
  for (const SavedDocument& stylesheet : record.stylesheets()) {
    const Bytes bytes = ReadWholeFile(stylesheet.path);
    report(stylesheet, LinkEdits(stylesheet, bytes.view(), record)
                           .Write(CharsetDeclarationEdits(stylesheet, bytes.view(), SavedKind::stylesheet), maxBytes));
  }
  // A framed document's sites are read again from the same bytes, and go with them.
  for (const SavedDocument& framed : record.documents()) {
    const Bytes bytes = ReadWholeFile(framed.path);
    SavedDocument withSites = framed;
    withSites.sites = FramedDocumentSites(framed, bytes.view());
    report(withSites, WriteDocument(LinkEdits(withSites, bytes.view(), record), withSites, bytes.view(), record, {},
                                    maxBytes));
  }
  return written;
}

bool RewriteLinks(RunControls& controls, const SavedDocument& page, std::string_view pageBytes,
                  const RunRecord& record, std::uint64_t maxBytes, const std::vector<Edit>& extra) {
  const EditOutcome outcome =
      WriteDocument(LinkEdits(page, pageBytes, record), page, pageBytes, record, extra, maxBytes);
  const bool pageWritten = ReportLinkRewrite(controls, page.path, outcome);
  return RewriteStylesheetsAndFrames(controls, record, maxBytes) && pageWritten;
}

}  // namespace lumivex
