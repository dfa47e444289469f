// The collectors: references that a page or stylesheet names, found by text
// search, cut and replace.
#pragma once

#include "primitives/text.h"

namespace lumivex {

// What the collectors of one run share.
struct ScanContext {
  const Text& siteRoot;     // scheme and host of the page, no trailing "/"
  const Text& pageAddress;  // the page address of the run, as given
  Text& seenText;           // every reference recorded so far in the run
  int pauseMs = 1;          // pause per handled tag, block or value; 0: none
};

// Appends `value` to `list` and to seenText unless seenText already holds it
// (letter case ignored), or it names nothing to download.
void RecordReference(const Text& value, TextList& list, ScanContext& scan);

void CollectStylesheetLinks(const Text& page, ScanContext& scan, TextList& list);
void CollectScriptSources(const Text& page, ScanContext& scan, TextList& list);
void CollectImageSources(const Text& page, ScanContext& scan, TextList& list);
void CollectFlashMovies(const Text& page, ScanContext& scan, TextList& list);
void CollectPageBackgrounds(const Text& page, ScanContext& scan, TextList& list);
// url( values of one stylesheet's text; relative ones get the folder of the
// stylesheet's reference in front.
void CollectStylesheetBackgrounds(const Text& stylesheet, const Text& stylesheetReference,
                                  ScanContext& scan, TextList& list);

// What a page names, one list per kind.
struct PageReferences {
  TextList stylesheets, scripts, images, backgrounds, movies;
};

// The five page collectors in the order a run depends on: they share
// seenText, so an earlier collector's reference hides a later duplicate.
PageReferences CollectPageReferences(const Text& page, ScanContext& scan);

}  // namespace lumivex
