// The collectors of the first five passes: stylesheets, scripts, images, page
// backgrounds and Flash movies.
#include "grab/scan/collector_parts.h"
#include "grab/scan/css_scanner.h"
#include "grab/scan/lazy_loading.h"
#include "grab/scan/site_recording.h"

namespace lumivex {
namespace {

// A site that, when saved locally, also loses the tag's integrity and
// crossorigin attributes.
void RecordWithDrops(const ScannedPage& page, const HtmlTag& tag, const HtmlAttribute* attribute,
                     Pass pass, const ScanContext& scan, Sites& sites) {
  if (RecordAttribute(page, attribute, pass, scan, sites)) NoteAttributesToDropWhenLocal(tag, sites.back());
}

// url() or @import targets of one piece of CSS within the page (a <style> block).
void RecordCss(const ScannedPage& page, Span css, bool wantImports, const ScanContext& scan, Sites& sites) {
  for (const CssReference& found : ScanCss(css.In(page.text), css.begin)) {
    if (found.import != wantImports) continue;
    if (RecordSite(page.text, found.value, {0, found.quote, 0},
                   found.import ? Pass::Stylesheets : Pass::PageBackgrounds, scan, sites)) {
      sites.back().import = found.import;
    }
  }
}

bool NamesAMovie(const ScannedPage& page, const HtmlTag& tag) {
  for (const HtmlAttribute& attribute : tag.attributes) {
    if (LowerValue(page, &attribute).find(".swf") != std::string::npos) return true;
  }
  return false;
}

void StylesheetLink(const ScannedPage& page, const HtmlTag& tag, const ScanContext& scan, Sites& sites) {
  if (tag.name == "link" && IsStylesheetLink(page, tag)) {
    RecordWithDrops(page, tag, tag.Find("href"), Pass::Stylesheets, scan, sites);
  }
}

void StyleBlockImports(const ScannedPage& page, Span block, const ScanContext& scan, Sites& sites) {
  RecordCss(page, block, true, scan, sites);
}

void ScriptSource(const ScannedPage& page, const HtmlTag& tag, const ScanContext& scan, Sites& sites) {
  if (tag.name != "script") return;
  const std::size_t before = sites.size();
  RecordWithDrops(page, tag, tag.Find("src"), Pass::Scripts, scan, sites);
  if (sites.size() > before && CleanedValue(LowerValue(page, tag.Find("type"))) == "module") sites.back().module = true;
}

// SVG elements that draw what another file holds: a symbol of a sprite
// (<use href="icons.svg#home">), a picture, a filter's picture. SVG 2 names
// it by href, SVG 1.1 by xlink:href; the file is fetched once whatever its
// fragment, and the fragment stays on the link.
bool IsSvgImageReference(const HtmlTag& tag, const HtmlAttribute& attribute) {
  return (tag.name == "use" || tag.name == "image" || tag.name == "feimage") &&
         (attribute.name == "href" || attribute.name == "xlink:href");
}

void ImageSource(const ScannedPage& page, const HtmlTag& tag, const ScanContext& scan, Sites& sites) {
  for (const HtmlAttribute& attribute : tag.attributes) {
    if ((tag.name == "img" && attribute.name == "src") || IsSvgImageReference(tag, attribute)) {
      if (RecordAttribute(page, &attribute, Pass::Images, scan, sites) && tag.name == "use") {
        // A tag is far shorter than the 2 GiB a document may be.
        sites.back().useTagLead = static_cast<std::uint32_t>(attribute.value.begin - tag.whole.begin);
      }
    } else if (attribute.hasValue && IsLazyLoadingAttribute(attribute.name)) {
      RecordLazyLoadingValue(page, attribute, scan, sites);
    }
  }
}

// A style attribute is read after its character references are decoded
// (style="background:url(&quot;a.png&quot;)").
void BackgroundAttributes(const ScannedPage& page, const HtmlTag& tag, const ScanContext& scan, Sites& sites) {
  RecordAttribute(page, tag.Find("background"), Pass::PageBackgrounds, scan, sites);
  if (const HtmlAttribute* style = tag.Find("style"); style != nullptr && style->hasValue) {
    RecordCssOfAttribute(page, *style, Pass::PageBackgrounds, scan, sites);
  }
}

void StyleBlockUrls(const ScannedPage& page, Span block, const ScanContext& scan, Sites& sites) {
  RecordCss(page, block, false, scan, sites);
}

// A flashvars string or any other value is no address: only src, and the value
// of a param that names the movie, are taken.
void FlashMovie(const ScannedPage& page, const HtmlTag& tag, const ScanContext& scan, Sites& sites) {
  if (!NamesAMovie(page, tag)) return;
  RecordAttribute(page, tag.Find("src"), Pass::Movies, scan, sites);
  const std::string name = LowerValue(page, tag.Find("name"));
  if (tag.name == "param" && (name == "movie" || name == "src")) {
    RecordAttribute(page, tag.Find("value"), Pass::Movies, scan, sites);
  }
}

}  // namespace

const CollectorParts kStylesheetLinkParts{StylesheetLink, StyleBlockImports, nullptr, false};
const CollectorParts kScriptSourceParts{ScriptSource, nullptr, nullptr, false};
const CollectorParts kImageSourceParts{ImageSource, nullptr, nullptr, false};
const CollectorParts kPageBackgroundParts{BackgroundAttributes, StyleBlockUrls, nullptr, true};
const CollectorParts kFlashMovieParts{FlashMovie, nullptr, nullptr, false};

void CollectStylesheetLinks(const ScannedPage& page, const ScanContext& scan, Sites& sites) {
  AppendCollected(kStylesheetLinkParts, page, scan, sites);
}

void CollectScriptSources(const ScannedPage& page, const ScanContext& scan, Sites& sites) {
  AppendCollected(kScriptSourceParts, page, scan, sites);
}

void CollectImageSources(const ScannedPage& page, const ScanContext& scan, Sites& sites) {
  AppendCollected(kImageSourceParts, page, scan, sites);
}

void CollectPageBackgrounds(const ScannedPage& page, const ScanContext& scan, Sites& sites) {
  AppendCollected(kPageBackgroundParts, page, scan, sites);
}

void CollectFlashMovies(const ScannedPage& page, const ScanContext& scan, Sites& sites) {
  AppendCollected(kFlashMovieParts, page, scan, sites);
}

Sites CollectStylesheetReferences(std::string_view stylesheet, const ScanContext& scan) {
  Sites sites;
  for (const CssReference& found : ScanCss(stylesheet)) {
    const Pass pass = found.import ? Pass::Stylesheets : Pass::StylesheetBackgrounds;
    if (RecordSite(stylesheet, found.value, {0, found.quote, 0}, pass, scan, sites)) {
      sites.back().import = found.import;
    }
  }
  return sites;
}

}  // namespace lumivex
