// The collectors of the first five passes: stylesheets, scripts, images, page
// backgrounds and Flash movies.
#include "grab/scan/character_references.h"
#include "grab/scan/collectors.h"
#include "grab/scan/css_scanner.h"
#include "grab/scan/site_recording.h"

namespace lumivex {
namespace {

// A site that, when saved locally, also loses the tag's integrity and
// crossorigin attributes.
void RecordWithDrops(const ScannedPage& page, const HtmlTag& tag, const HtmlAttribute* attribute,
                     Pass pass, const ScanContext& scan, Sites& sites) {
  if (RecordAttribute(page, attribute, pass, scan, sites)) NoteAttributesToDropWhenLocal(tag, sites.back());
}

// url() and @import of one piece of CSS within the page.
void RecordCss(const ScannedPage& page, Span css, bool wantImports, Pass urlPass,
               const ScanContext& scan, Sites& sites) {
  for (const CssReference& found : ScanCss(css.In(page.text), css.begin)) {
    if (found.import != wantImports) continue;
    if (RecordSite(page.text, found.value, found.import ? Pass::Stylesheets : urlPass, scan, sites)) {
      sites.back().import = found.import;
    }
  }
}

// A style attribute is read after its character references are decoded
// (style="background:url(&quot;a.png&quot;)"); what is found is recorded
// where it stands in the raw text.
void RecordStyleAttribute(const ScannedPage& page, const HtmlAttribute& style, const ScanContext& scan,
                          Sites& sites) {
  const std::string_view raw = style.value.In(page.text);
  if (raw.find('&') == std::string_view::npos) {
    RecordCss(page, style.value, false, Pass::PageBackgrounds, scan, sites);
    return;
  }
  const DecodedText decoded = DecodeCharacterReferences(raw, style.value.begin);
  for (const CssReference& found : ScanCss(decoded.text)) {
    if (found.import) continue;
    const Span value{decoded.rawOffset[found.value.begin], decoded.rawOffset[found.value.end]};
    RecordSite(page.text, value, Pass::PageBackgrounds, scan, sites);
  }
}

bool NamesAMovie(const ScannedPage& page, const HtmlTag& tag) {
  for (const HtmlAttribute& attribute : tag.attributes) {
    if (LowerValue(page, &attribute).find(".swf") != std::string::npos) return true;
  }
  return false;
}

}  // namespace

ScannedPage ScanPage(std::string_view text) { return {text, ScanHtml(text)}; }

void CollectStylesheetLinks(const ScannedPage& page, const ScanContext& scan, Sites& sites) {
  for (const HtmlTag& tag : page.html.tags) {
    if (tag.name == "link" && IsStylesheetLink(page, tag)) {
      RecordWithDrops(page, tag, tag.Find("href"), Pass::Stylesheets, scan, sites);
    }
  }
  for (const Span& block : page.html.styleBlocks) {
    RecordCss(page, block, true, Pass::Stylesheets, scan, sites);
  }
}

void CollectScriptSources(const ScannedPage& page, const ScanContext& scan, Sites& sites) {
  for (const HtmlTag& tag : page.html.tags) {
    if (tag.name == "script") RecordWithDrops(page, tag, tag.Find("src"), Pass::Scripts, scan, sites);
  }
}

void CollectImageSources(const ScannedPage& page, const ScanContext& scan, Sites& sites) {
  for (const HtmlTag& tag : page.html.tags) {
    if (tag.name != "img") continue;
    for (const HtmlAttribute& attribute : tag.attributes) {
      if (attribute.name == "src" || attribute.name == "data-src") {
        RecordAttribute(page, &attribute, Pass::Images, scan, sites);
      }
    }
  }
}

void CollectPageBackgrounds(const ScannedPage& page, const ScanContext& scan, Sites& sites) {
  for (const Span& block : page.html.styleBlocks) {
    RecordCss(page, block, false, Pass::PageBackgrounds, scan, sites);
  }
  for (const HtmlTag& tag : page.html.tags) {
    RecordAttribute(page, tag.Find("background"), Pass::PageBackgrounds, scan, sites);
    if (const HtmlAttribute* style = tag.Find("style"); style != nullptr && style->hasValue) {
      RecordStyleAttribute(page, *style, scan, sites);
    }
  }
}

// A flashvars string or any other value is no address: only src, and the value
// of a param that names the movie, are taken.
void CollectFlashMovies(const ScannedPage& page, const ScanContext& scan, Sites& sites) {
  for (const HtmlTag& tag : page.html.tags) {
    if (!NamesAMovie(page, tag)) continue;
    RecordAttribute(page, tag.Find("src"), Pass::Movies, scan, sites);
    const std::string name = LowerValue(page, tag.Find("name"));
    if (tag.name == "param" && (name == "movie" || name == "src")) {
      RecordAttribute(page, tag.Find("value"), Pass::Movies, scan, sites);
    }
  }
}

Sites CollectPageReferences(const ScannedPage& page, const ScanContext& scan) {
  Sites sites;
  CollectStylesheetLinks(page, scan, sites);
  CollectScriptSources(page, scan, sites);
  CollectImageSources(page, scan, sites);
  CollectPageBackgrounds(page, scan, sites);
  CollectFlashMovies(page, scan, sites);
  CollectOtherResources(page, scan, sites);
  CollectPageLinks(page, scan, sites);
  return sites;
}

Sites CollectStylesheetReferences(std::string_view stylesheet, const ScanContext& scan) {
  Sites sites;
  for (const CssReference& found : ScanCss(stylesheet)) {
    const Pass pass = found.import ? Pass::Stylesheets : Pass::StylesheetBackgrounds;
    if (RecordSite(stylesheet, found.value, pass, scan, sites)) sites.back().import = found.import;
  }
  return sites;
}

}  // namespace lumivex
