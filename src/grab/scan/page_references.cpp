/*
 * Gathers a page's references into five lists by running the stylesheet, script, image, background
 * and movie collectors, in that order, over one page and scan.
 */
#include "grab/scan/collectors.h"

namespace lumivex {

PageReferences CollectPageReferences(const Text& page, ScanContext& scan) {
  PageReferences references;
  CollectStylesheetLinks(page, scan, references.stylesheets);
  CollectScriptSources(page, scan, references.scripts);
  CollectImageSources(page, scan, references.images);
  CollectPageBackgrounds(page, scan, references.backgrounds);
  CollectFlashMovies(page, scan, references.movies);
  return references;
}

}  // namespace lumivex
