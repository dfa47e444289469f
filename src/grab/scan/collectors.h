// The collectors: every place in a page or stylesheet where an address stands,
// each recorded with its span and the pass that fetches it.
//
// Each collector walks the page's tags (scanned once, left to right) and
// records the references of its kind in page order. Nothing is de-duplicated
// here: every site is kept so that each spelling of an address is rewritten;
// the download passes fetch each address once.
#pragma once

#include <string_view>
#include <vector>

#include "grab/scan/html_scanner.h"
#include "grab/scan/reference_site.h"

namespace lumivex {

using Sites = std::vector<ReferenceSite>;

struct ScanContext {
  int pauseMs = 1;  // pause per recorded reference; 0: none
};

struct ScannedPage {
  std::string_view text;
  HtmlScan html;
};
ScannedPage ScanPage(std::string_view text);

// href of <link> tags whose rel names "stylesheet" or whose type is text/css;
// then the @import targets of <style> blocks.
void CollectStylesheetLinks(const ScannedPage& page, const ScanContext& scan, Sites& sites);
// src of <script>; integrity and crossorigin are noted for removal.
void CollectScriptSources(const ScannedPage& page, const ScanContext& scan, Sites& sites);
// src and data-src of <img>.
void CollectImageSources(const ScannedPage& page, const ScanContext& scan, Sites& sites);
// url() in <style> blocks and style attributes; background attributes.
void CollectPageBackgrounds(const ScannedPage& page, const ScanContext& scan, Sites& sites);
// Tags that name a ".swf": their src, and the value of <param name="movie"|"src">.
void CollectFlashMovies(const ScannedPage& page, const ScanContext& scan, Sites& sites);
// Icons, manifests and preloads; srcset candidates; media sources and posters;
// <input type="image">, <object data>, <embed src>, SVG <image href>.
void CollectOtherResources(const ScannedPage& page, const ScanContext& scan, Sites& sites);
// Addresses a browser reads without loading them with the page (<a href>,
// <form action>, <iframe src> …), and the address-like strings of script
// text (fetched with the other resources when they name a resource file).
void CollectPageLinks(const ScannedPage& page, const ScanContext& scan, Sites& sites);

// Every collector above, in the order of the passes.
Sites CollectPageReferences(const ScannedPage& page, const ScanContext& scan);

// The url() values (StylesheetBackgrounds) and @import targets (Stylesheets,
// import) of a stylesheet's text, in order.
Sites CollectStylesheetReferences(std::string_view stylesheet, const ScanContext& scan);

}  // namespace lumivex
