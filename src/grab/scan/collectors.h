// The collectors: every place in a page or stylesheet where an address stands,
// each recorded with its span and the pass that fetches it.
//
// Each collector takes what is its own from the tags, style blocks and script
// blocks of one left-to-right scan and records it in page order. Nothing is de-duplicated
// here: every site is kept so that each spelling of an address is rewritten;
// the download passes fetch each address once.
#pragma once

#include <atomic>
#include <deque>
#include <functional>
#include <string_view>

#include "grab/scan/html_scanner.h"
#include "grab/scan/reference_site.h"
#include "primitives/text/charset_conversion.h"

namespace lumivex {

// A deque, not a vector: it grows without copying itself, so a page of
// millions of references never holds two copies of its sites.
using Sites = std::deque<ReferenceSite>;

struct ScanContext {
  int pauseMs = 1;  // pause per recorded reference; 0: none
  Charset charset = Charset::Utf8;  // what the document's bytes are read in
  int srcdocDepth = 0;              // srcdoc documents the scan stands inside
  // When set and true, the pauses are over: a stopped run scans what is left
  // at full speed.
  const std::atomic<bool>* pausesOver = nullptr;
};

// A page to collect from; the scan runs as the collectors ask for it and keeps
// no tags.
struct ScannedPage {
  std::string_view text;
};
inline ScannedPage ScanPage(std::string_view text) { return {text}; }

// href of <link> tags whose rel names "stylesheet" or whose type is text/css;
// then the @import targets of <style> blocks.
void CollectStylesheetLinks(const ScannedPage& page, const ScanContext& scan, Sites& sites);
// src of <script>; integrity and crossorigin are noted for removal.
void CollectScriptSources(const ScannedPage& page, const ScanContext& scan, Sites& sites);
// src of <img>; href and xlink:href of SVG <use>, <image> and <feImage>; the
// lazy-loading attributes of any element (data-src, data-srcset, data-bg … :
// an address, a srcset or url() values).
void CollectImageSources(const ScannedPage& page, const ScanContext& scan, Sites& sites);
// url() and image-set() candidates in <style> blocks and style attributes;
// background attributes.
void CollectPageBackgrounds(const ScannedPage& page, const ScanContext& scan, Sites& sites);
// Tags that name a ".swf": their src, and the value of <param name="movie"|"src">.
void CollectFlashMovies(const ScannedPage& page, const ScanContext& scan, Sites& sites);
// Icons, manifests and preloads; srcset candidates; media sources and posters;
// <input type="image">, <object data>, <embed src>.
void CollectOtherResources(const ScannedPage& page, const ScanContext& scan, Sites& sites);
// Addresses a browser reads without loading them with the page (<a href>,
// <form action> …, and <base href>, removed in the copy), the address-like
// strings of script text (fetched with the other resources when they name a
// resource file, as guesses), the documents of <frame src> and <iframe src>,
// and the references of <iframe srcdoc>.
void CollectPageLinks(const ScannedPage& page, const ScanContext& scan, Sites& sites);

// Every collector above, from one scan, in the order of the passes.
Sites CollectPageReferences(const ScannedPage& page, const ScanContext& scan);

// Every reference of the page's markup (its tags and style blocks) in page
// order, handed over as the scan meets it and then dropped: for reading a
// page without holding its references. The strings of its script blocks are
// not read: they are guesses (ReferenceSite::inScript), and a script block
// of a megabyte (an import map holding inlined modules) costs its scan most.
void ForEachMarkupReference(const ScannedPage& page, const std::function<void(const ReferenceSite&)>& take);

// The url() values (StylesheetBackgrounds) and @import targets (Stylesheets,
// import) of a stylesheet's text, in order.
Sites CollectStylesheetReferences(std::string_view stylesheet, const ScanContext& scan);

}  // namespace lumivex
