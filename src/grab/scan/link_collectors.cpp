// The collectors of the "other resources" pass and of the addresses that are
// rewritten but never fetched.
#include <array>

#include "grab/scan/collector_parts.h"
#include "grab/scan/file_extension.h"
#include "grab/scan/frame_sites.h"
#include "grab/scan/script_strings.h"
#include "grab/scan/site_recording.h"
#include "grab/scan/srcset.h"
#include "grab/scan/value_reading.h"

namespace lumivex {
namespace {

constexpr std::array kResourceLinkRels = {"icon", "apple-touch-icon", "apple-touch-icon-precomposed",
                                          "mask-icon", "manifest", "preload", "modulepreload"};

constexpr std::array kResourceExtensions = {"png", "gif",  "jpg",  "jpeg", "webp", "avif", "svg",
                                           "ico", "bmp",  "css",  "woff", "woff2", "ttf", "otf",
                                           "eot", "mp4",  "webm", "ogg",  "ogv",  "mp3", "wav", "swf"};

bool IsResourceLink(const ScannedPage& page, const HtmlTag& tag) {
  const HtmlAttribute* rel = tag.Find("rel");
  for (const char* token : kResourceLinkRels) {
    if (HasToken(page, rel, token)) return true;
  }
  return false;
}

// A path whose extension is that of a picture, font, stylesheet or media file.
bool NamesAResourceFile(std::string_view value) { return IsOneOf(FileExtensionOf(value), kResourceExtensions); }

void RecordSrcset(const ScannedPage& page, const HtmlAttribute* srcset, const ScanContext& scan,
                  Sites& sites) {
  if (srcset == nullptr || !srcset->hasValue) return;
  for (const Span& candidate : SrcsetCandidates(page.text, srcset->value)) {
    RecordSite(page.text, candidate, InAttribute(*srcset), Pass::Others, scan, sites);
  }
}

// (tag, attribute) pairs whose value a browser loads with the page.
struct TagAttribute {
  const char* tag;
  const char* attribute;
};
constexpr std::array kResourceAttributes = {
    TagAttribute{"source", "src"}, TagAttribute{"video", "src"}, TagAttribute{"video", "poster"},
    TagAttribute{"audio", "src"},  TagAttribute{"track", "src"}, TagAttribute{"object", "data"},
    TagAttribute{"embed", "src"},
};

// (tag, attribute) pairs that name an address the browser only follows.
constexpr std::array kLinkAttributes = {
    TagAttribute{"a", "href"},          TagAttribute{"area", "href"},
    TagAttribute{"form", "action"},     TagAttribute{"button", "formaction"},
    TagAttribute{"input", "formaction"},
};

void OtherResource(const ScannedPage& page, const HtmlTag& tag, const ScanContext& scan, Sites& sites) {
  if (tag.name == "link" && !IsStylesheetLink(page, tag) && IsResourceLink(page, tag)) {
    if (RecordAttribute(page, tag.Find("href"), Pass::Others, scan, sites)) {
      NoteAttributesToDropWhenLocal(tag, sites.back());
      // A preloaded module is fetched with the scripts, as a module.
      if (HasToken(page, tag.Find("rel"), "modulepreload")) {
        sites.back().pass = Pass::Scripts;
        sites.back().module = true;
      }
    }
  }
  if (tag.name == "img" || tag.name == "source") RecordSrcset(page, tag.Find("srcset"), scan, sites);
  if (tag.name == "input" && LowerValue(page, tag.Find("type")) == "image") {
    RecordAttribute(page, tag.Find("src"), Pass::Others, scan, sites);
  }
  for (const TagAttribute& pair : kResourceAttributes) {
    if (tag.name == pair.tag) RecordAttribute(page, tag.Find(pair.attribute), Pass::Others, scan, sites);
  }
}

// The copy needs no base: every link in it is local or absolute, and a kept
// base would send the local ones to folders that do not exist. Every href of
// <base> goes, even one a browser ignores (javascript:, data:), so that no
// copy holds a base at all.
void RecordBaseHref(const ScannedPage& page, const HtmlAttribute& href, const ScanContext& scan, Sites& sites) {
  if (!RecordAttribute(page, &href, Pass::LinkOnly, scan, sites)) {
    ReferenceSite site;
    site.value = href.value;
    site.written = ReadValue(href.value.In(page.text), InAttribute(href), scan.charset);
    site.syntax = InAttribute(href);
    sites.push_back(std::move(site));
  }
  sites.back().removeInCopy = href.whole;
}

void PageLink(const ScannedPage& page, const HtmlTag& tag, const ScanContext& scan, Sites& sites) {
  if (tag.name == "base") {
    const HtmlAttribute* href = tag.Find("href");
    if (href != nullptr && href->hasValue) RecordBaseHref(page, *href, scan, sites);
  }
  if (tag.name == "link" && !IsStylesheetLink(page, tag) && !IsResourceLink(page, tag)) {
    RecordAttribute(page, tag.Find("href"), Pass::LinkOnly, scan, sites);
  }
  for (const TagAttribute& pair : kLinkAttributes) {
    if (tag.name == pair.tag) RecordAttribute(page, tag.Find(pair.attribute), Pass::LinkOnly, scan, sites);
  }
  RecordFrameSites(page, tag, scan, sites);
}

// A script that sets an image or a stylesheet by its path loads it with the
// page: such strings are fetched with the other resources; other strings are
// only rewritten when they name a file the run saved.
void ScriptStrings(const ScannedPage& page, Span block, const ScanContext& scan, Sites& sites) {
  for (const ScriptString& string : AddressLikeStrings(block.In(page.text), block.begin)) {
    const Pass pass = NamesAResourceFile(string.inside.In(page.text)) ? Pass::Others : Pass::ScriptText;
    if (RecordSite(page.text, string.inside, {0, 0, string.quote}, pass, ScanContext{0, scan.charset}, sites)) {
      sites.back().inScript = true;
    }
  }
}

}  // namespace

const CollectorParts kOtherResourceParts{OtherResource, nullptr, nullptr, false};
const CollectorParts kPageLinkParts{PageLink, nullptr, ScriptStrings, false};

void CollectOtherResources(const ScannedPage& page, const ScanContext& scan, Sites& sites) {
  AppendCollected(kOtherResourceParts, page, scan, sites);
}

void CollectPageLinks(const ScannedPage& page, const ScanContext& scan, Sites& sites) {
  AppendCollected(kPageLinkParts, page, scan, sites);
}

}  // namespace lumivex
