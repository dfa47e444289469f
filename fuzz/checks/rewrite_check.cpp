#include "checks/rewrite_check.h"

#include <algorithm>
#include <optional>
#include <unordered_set>
#include <vector>

#include "grab/run/memory_controls.h"
#include "grab/names/address_key.h"
#include "grab/names/local_names.h"
#include "grab/rewrite/edits.h"
#include "grab/rewrite/rewrite.h"
#include "grab/rewrite/sprite_edits.h"
#include "grab/scan/html_scanner.h"
#include "primitives/files/files.h"

namespace lumivex::fuzz {
namespace {

constexpr std::uint64_t kNoSizeLimit = std::uint64_t{1} << 40;
const Text kSiteRoot = "http://shop.test";

SavedDocument Document(const std::string& path, const char* address, bool isPage, Sites sites) {
  SavedDocument document;
  document.path = Text::FromBytesUpToZero(path);
  document.address = address;
  document.base = PageBaseFor(kSiteRoot, document.address);
  document.isPage = isPage;
  document.sites = std::move(sites);
  return document;
}

// The addresses of both documents in the order they are met. The i-th is
// saved, under the name a run would give it, when bit i % 8 of `saving` is
// set; else it failed when that bit of `failing` is set; else the run never
// fetched it.
RunRecord RecordOf(unsigned char saving, unsigned char failing,
                   const std::vector<const SavedDocument*>& documents) {
  RunRecord record;
  LocalNames names;
  std::unordered_set<std::string> met;
  for (const SavedDocument* document : documents) {
    for (const ReferenceSite& site : document->sites) {
      const Text url = ResolveUrl(Text::FromBytesUpToZero(site.written), document->base);
      std::string key = AddressKey(url.view());
      if (!met.insert(key).second) continue;
      const unsigned bit = 1u << ((met.size() - 1) % 8);
      if ((saving & bit) != 0) {
        const Text& name = names.NameFor(key, url);
        record.RecordSaved(key, url, 0, "indexdata/", name);
      } else if ((failing & bit) != 0) {
        record.RecordFailed(url, "failed");
      }
    }
  }
  return record;
}

// Whether a link edit at `span` gives way to one of `extra`: they overlap, or
// an insertion of `extra` stands strictly inside it.
bool GivesWay(const Span& span, const std::vector<Edit>& extra) {
  return std::any_of(extra.begin(), extra.end(),
                     [&](const Edit& edit) { return edit.span.begin < span.end && edit.span.end > span.begin; });
}

// The edits a document's rewrite makes: `extra` (the sprites it carries,
// SpriteEdits), then each site whose value changes and
// the attributes its tag loses when the target is saved, unless an edit of
// `extra` stands there. Taken in order of their spans (at one place, `extra`
// first), an edit that overlaps an earlier one dropped, as WriteWithEdits
// promises.
std::vector<Edit> ExpectedEdits(const SavedDocument& document, const RunRecord& record, std::size_t size,
                                std::vector<Edit> extra) {
  std::vector<Edit> edits = extra;
  for (const ReferenceSite& site : document.sites) {
    if (site.removeInCopy) {  // the href of <base> goes whatever its address
      edits.push_back({*site.removeInCopy, ""});
      continue;
    }
    const std::optional<std::string> value = RewrittenValue(document, site, record);
    if (!value) continue;
    if (!GivesWay(site.value, extra)) edits.push_back({site.value, *value});
    const AddressOutcome* outcome = record.OutcomeFor(document, site);
    if (outcome == nullptr || !outcome->saved) continue;
    for (const Span& attribute : site.dropWhenLocal) {
      if (!GivesWay(attribute, extra)) edits.push_back({attribute, ""});
    }
  }
  std::stable_sort(edits.begin(), edits.end(),
                   [](const Edit& a, const Edit& b) { return a.span.begin < b.span.begin; });
  std::vector<Edit> kept;
  std::size_t reached = 0;
  for (Edit& edit : edits) {
    if (edit.span.begin < reached || edit.span.end < edit.span.begin || edit.span.end > size) continue;
    reached = edit.span.end;
    kept.push_back(std::move(edit));
  }
  return kept;
}

// Walks the original and the written file side by side along the edits: the
// bytes between two edits must be the same in both, and each edited span must
// have become its replacement; nothing may follow the last kept byte.
Fault CheckChangedOnlyAtEdits(std::string_view original, std::string_view written,
                              const SavedDocument& document, const RunRecord& record, std::vector<Edit> extra) {
  const std::string name(document.path.view());
  std::size_t read = 0;   // in the original
  std::size_t wrote = 0;  // in the written file
  auto keeps = [&](std::string_view expected) {
    if (written.substr(wrote, expected.size()) != expected) return false;
    wrote += expected.size();
    return true;
  };
  for (const Edit& edit : ExpectedEdits(document, record, original.size(), std::move(extra))) {
    const std::string_view between = original.substr(read, edit.span.begin - read);
    if (!keeps(between)) {
      return name + ": the bytes " + Printable(between) + " before [" + std::to_string(edit.span.begin) +
             ", " + std::to_string(edit.span.end) + ") changed; the file reads " + Printable(written, 400);
    }
    if (!keeps(edit.replacement)) {
      return name + ": " + Printable(edit.span.In(original)) + " did not become " + Printable(edit.replacement) +
             "; the file reads " + Printable(written, 400);
    }
    read = edit.span.end;
  }
  if (!keeps(original.substr(read)) || wrote != written.size()) {
    return name + ": its tail " + Printable(original.substr(read)) + " changed; the file reads " +
           Printable(written, 400);
  }
  return std::nullopt;
}

// What a sprite carried into a page may never hold, read as a browser reads
// the page: an element that runs, loads, styles the page or leaves SVG, an
// event attribute, or a reference out of the sprite.
class CarriedSpriteRules : public HtmlVisitor {
 public:
  explicit CarriedSpriteRules(std::string_view text) : text_(text) {}

  void OnTag(const HtmlTag& tag) override {
    static const std::unordered_set<std::string> kForbidden = {
        "script", "foreignobject", "style", "iframe", "object", "embed", "a", "set", "animate",
        "animatemotion", "animatetransform", "link", "meta", "base", "img", "p", "div", "font", "body"};
    if (kForbidden.count(tag.name) != 0) Break("the element <" + tag.name + ">");
    for (const HtmlAttribute& attribute : tag.attributes) {
      const std::string_view value = attribute.value.In(text_);
      if (attribute.name.starts_with("on")) Break("the attribute " + attribute.name);
      if ((attribute.name == "href" || attribute.name == "xlink:href") && !value.starts_with("#") &&
          !value.starts_with("data:image/")) {
        Break("a reference out of it: " + Printable(value));
      }
    }
  }
  void OnStyleBlock(Span /*inside*/) override { Break("a style block"); }
  void OnScriptBlock(Span /*inside*/) override { Break("a script"); }
  bool Done() const override { return fault_.has_value(); }

  const Fault& fault() const { return fault_; }

 private:
  void Break(const std::string& what) {
    if (!fault_) fault_ = "a sprite carried into the page holds " + what + ": " + Printable(text_, 400);
  }

  std::string_view text_;
  Fault fault_;
};

Fault CheckCarriedSprite(std::string_view block) {
  CarriedSpriteRules rules(block);
  ScanHtml(block, rules);
  return rules.fault();
}

}  // namespace

Fault CheckRewrite(std::string_view input, const std::string& folder) {
  const std::size_t marker = input.find(kStylesheetMarker);
  const std::string_view page = input.substr(0, marker);
  const std::string_view stylesheet =
      marker == std::string_view::npos ? std::string_view() : input.substr(marker + kStylesheetMarker.size());

  const std::string data = folder + "/indexdata";
  CreateFolder(Text::FromBytesUpToZero(data));
  const SavedDocument pageDocument =
      Document(folder + "/index.html", "http://shop.test/t1/index.html", true,
               CollectPageReferences(ScanPage(page), ScanContext{0}));
  const SavedDocument stylesheetDocument =
      Document(data + "/s.css", "http://shop.test/t1/css/s.css", false,
               CollectStylesheetReferences(stylesheet, ScanContext{0}));
  const auto saving = static_cast<unsigned char>(input.empty() ? 0 : input.front());
  const auto failing = static_cast<unsigned char>(input.empty() ? 0 : input.back());
  RunRecord record = RecordOf(saving, failing, {&pageDocument, &stylesheetDocument});
  record.RecordStylesheetSaved(stylesheetDocument.address, stylesheetDocument);

  if (!WriteWholeFile(pageDocument.path, Bytes(std::string(page))) ||
      !WriteWholeFile(stylesheetDocument.path, Bytes(std::string(stylesheet)))) {
    return "cannot write the files to rewrite in " + folder;
  }
  // The stylesheet's text is every other saved file too: a <use> of one reads
  // it as an SVG sprite, which the page then carries.
  for (const auto& [key, outcome] : record.outcomes()) {
    const Text path = ConcatText(Text::FromBytesUpToZero(folder), "/", outcome.linkFromPage);
    if (outcome.saved && !WriteWholeFile(path, Bytes(std::string(stylesheet)))) {
      return "cannot write the saved files in " + folder;
    }
  }
  std::vector<Edit> pageExtra = SpriteEdits(pageDocument, page, record);
  for (const Edit& edit : pageExtra) {
    if (Fault fault = CheckCarriedSprite(edit.replacement)) return fault;
  }
  MemoryControls controls;
  RewriteLinks(controls, pageDocument, page, record, kNoSizeLimit);
  if (!controls.StatusText().empty()) return "rewriting wrote a status line: " + controls.StatusText().str();

  if (Fault fault = CheckChangedOnlyAtEdits(page, ReadWholeFile(pageDocument.path).view(), pageDocument, record,
                                            std::move(pageExtra))) {
    return fault;
  }
  return CheckChangedOnlyAtEdits(stylesheet, ReadWholeFile(stylesheetDocument.path).view(),
                                 stylesheetDocument, record, {});
}

}  // namespace lumivex::fuzz
