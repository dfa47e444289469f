#include "grab/scan/frame_sites.h"

#include <array>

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

Span InRaw(const DecodedText& decoded, Span span) {
  return {decoded.rawOffset[span.begin], decoded.rawOffset[span.end]};
}

// The srcdoc's value is HTML escaped as an attribute: decoded once, it is a
// document of its own, scanned by every collector. Without a <base href> of
// its own its references resolve against the page's base; with one, against
// that base read from the page's. Either way they are sites of the page,
// each written so that it resolves against the page's base.
void RecordSrcdocSites(const ScannedPage& page, Span value, const ScanContext& scan, Sites& sites) {
  if (scan.srcdocDepth >= kMaxSrcdocDepth) return;
  const DecodedText decoded = DecodeCharacterReferences(value.In(page.text), value.begin);
  const std::optional<std::string> ownBase = FirstBaseHref(decoded.text, scan.charset);
  ScanContext inner = scan;
  ++inner.srcdocDepth;
  for (ReferenceSite& site : CollectPageReferences(ScanPage(decoded.text), inner)) {
    // The <base href> itself only goes from the copy.
    if (ownBase && !site.removeInCopy) site.written = ReferenceThroughBase(site.written, *ownBase);
    site.value = InRaw(decoded, site.value);
    for (Span& attribute : site.dropWhenLocal) attribute = InRaw(decoded, attribute);
    if (site.removeInCopy) site.removeInCopy = InRaw(decoded, *site.removeInCopy);
    ++site.srcdocLevels;
    sites.push_back(std::move(site));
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
