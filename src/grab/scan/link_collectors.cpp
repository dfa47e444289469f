// The collectors of the "other resources" pass and of the addresses that are
// rewritten but never fetched.
#include <array>

#include "grab/scan/collectors.h"
#include "grab/scan/script_strings.h"
#include "grab/scan/site_recording.h"
#include "grab/scan/srcset.h"

namespace lumivex {
namespace {

constexpr std::array kResourceLinkRels = {"icon", "apple-touch-icon", "apple-touch-icon-precomposed",
                                          "mask-icon", "manifest", "preload", "modulepreload"};

bool IsResourceLink(const ScannedPage& page, const HtmlTag& tag) {
  const HtmlAttribute* rel = tag.Find("rel");
  for (const char* token : kResourceLinkRels) {
    if (HasToken(page, rel, token)) return true;
  }
  return false;
}

void RecordSrcset(const ScannedPage& page, const HtmlAttribute* srcset, const ScanContext& scan,
                  Sites& sites) {
  if (srcset == nullptr || !srcset->hasValue) return;
  for (const Span& candidate : SrcsetCandidates(page.text, srcset->value)) {
    RecordSite(page.text, candidate, Pass::Others, scan, sites);
  }
}

// (tag, attribute) pairs whose value a browser loads with the page.
struct TagAttribute {
  const char* tag;
  const char* attribute;
};
constexpr std::array kResourceAttributes = {
    TagAttribute{"source", "src"}, TagAttribute{"video", "src"},  TagAttribute{"video", "poster"},
    TagAttribute{"audio", "src"},  TagAttribute{"track", "src"},  TagAttribute{"object", "data"},
    TagAttribute{"embed", "src"},  TagAttribute{"image", "href"}, TagAttribute{"image", "xlink:href"},
};

// (tag, attribute) pairs that name an address the browser only follows.
constexpr std::array kLinkAttributes = {
    TagAttribute{"a", "href"},          TagAttribute{"area", "href"},
    TagAttribute{"form", "action"},     TagAttribute{"iframe", "src"},
    TagAttribute{"frame", "src"},       TagAttribute{"button", "formaction"},
    TagAttribute{"input", "formaction"},
};

}  // namespace

void CollectOtherResources(const ScannedPage& page, const ScanContext& scan, Sites& sites) {
  for (const HtmlTag& tag : page.html.tags) {
    if (tag.name == "link" && !IsStylesheetLink(page, tag) && IsResourceLink(page, tag)) {
      if (RecordAttribute(page, tag.Find("href"), Pass::Others, scan, sites)) {
        NoteAttributesToDropWhenLocal(tag, sites.back());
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
}

void CollectPageLinks(const ScannedPage& page, const ScanContext& scan, Sites& sites) {
  for (const HtmlTag& tag : page.html.tags) {
    if (tag.name == "link" && !IsStylesheetLink(page, tag) && !IsResourceLink(page, tag)) {
      RecordAttribute(page, tag.Find("href"), Pass::LinkOnly, scan, sites);
    }
    for (const TagAttribute& pair : kLinkAttributes) {
      if (tag.name == pair.tag) RecordAttribute(page, tag.Find(pair.attribute), Pass::LinkOnly, scan, sites);
    }
  }
  for (const Span& block : page.html.scriptBlocks) {
    for (const Span& string : AddressLikeStrings(block.In(page.text), block.begin)) {
      RecordSite(page.text, string, Pass::ScriptText, ScanContext{0}, sites);
    }
  }
}

}  // namespace lumivex
