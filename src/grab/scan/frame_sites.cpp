#include "grab/scan/frame_sites.h"

#include <array>
#include <vector>

#include "grab/names/base_href.h"
#include "grab/scan/character_references.h"
#include "grab/scan/document_base.h"
#include "grab/scan/file_extension.h"
#include "grab/scan/site_recording.h"

namespace lumivex {
namespace {

// A frame may show a picture, a movie or a PDF: such a file is fetched as a
// resource and keeps its name, since a browser shows it from disk as it is,
// while under a name ending in ".html" it would show its bytes as text.
constexpr std::array kShownAsTheyAre = {"png", "gif", "jpg", "jpeg", "webp", "avif", "svg", "ico", "bmp",
                                        "pdf", "mp4", "webm", "ogv", "mp3", "wav", "txt"};

bool IsShownAsItIs(std::string_view value) { return IsOneOf(FileExtensionOf(value), kShownAsTheyAre); }

Pass FramePass(const ScannedPage& page, const HtmlAttribute* src) {
  if (src != nullptr && IsShownAsItIs(CleanedValue(src->value.In(page.text)))) return Pass::Others;
  return Pass::Frames;
}

// The srcdoc's value is HTML escaped as an attribute: decoded once, it is a
// document of its own, scanned by every collector. Without a <base href> of
// its own its references resolve against the page's base; with one, against
// that base read from the page's. Either way they are sites of the page,
// each written so that it resolves against the page's base. Their spans are
// still in the decoded text, which is let go on return: an srcdoc may be as
// large as a page.
Sites SrcdocDocumentSites(std::string_view raw, const ScanContext& scan) {
  const std::string decoded = DecodedCharacterReferences(raw);
  const std::optional<std::string> ownBase = FirstBaseHref(decoded, scan.charset);
  ScanContext inner = scan;
  ++inner.srcdocDepth;
  Sites sites = CollectPageReferences(ScanPage(decoded), inner);
  for (ReferenceSite& site : sites) {
    // The <base href> itself only goes from the copy.
    if (ownBase && !site.removeInCopy) site.written = ReferenceThroughBase(site.written, *ownBase);
    ++site.srcdocLevels;
  }
  return sites;
}

// Every span of `sites`, from the decoded srcdoc, put back where its text
// stands in the raw attribute (which begins at `offset` in the page).
void PutSpansBackInRaw(std::string_view raw, std::size_t offset, Sites& sites) {
  std::vector<std::size_t*> positions;
  const auto add = [&positions](Span& span) {
    positions.push_back(&span.begin);
    positions.push_back(&span.end);
  };
  for (ReferenceSite& site : sites) {
    add(site.value);
    for (Span& attribute : site.dropWhenLocal) add(attribute);
    if (site.removeInCopy) add(*site.removeInCopy);
  }
  PutBackInRaw(raw, offset, std::move(positions));
}

void RecordSrcdocSites(const ScannedPage& page, Span value, const ScanContext& scan, Sites& sites) {
  if (scan.srcdocDepth >= kMaxSrcdocDepth) return;
  const std::string_view raw = value.In(page.text);
  Sites inner = SrcdocDocumentSites(raw, scan);
  PutSpansBackInRaw(raw, value.begin, inner);
  // Each handed over as it goes, so the sites are never held twice.
  while (!inner.empty()) {
    sites.push_back(std::move(inner.front()));
    inner.pop_front();
  }
}

}  // namespace

void RecordFrameSites(const ScannedPage& page, const HtmlTag& tag, const ScanContext& scan, Sites& sites) {
  if (tag.name != "frame" && tag.name != "iframe") return;
  // A browser shows the srcdoc, even an empty one, and never loads the src.
  const HtmlAttribute* srcdoc = tag.name == "iframe" ? tag.Find("srcdoc") : nullptr;
  const HtmlAttribute* src = tag.Find("src");
  RecordAttribute(page, src, srcdoc == nullptr ? FramePass(page, src) : Pass::LinkOnly, scan, sites);
  if (srcdoc != nullptr && srcdoc->hasValue) RecordSrcdocSites(page, srcdoc->value, scan, sites);
}

}  // namespace lumivex
