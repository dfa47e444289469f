// How a collector is made: what it takes from a tag and from a style or
// script block. One scan feeds every collector of a page at once.
#pragma once

#include <initializer_list>

#include "grab/scan/collectors.h"

namespace lumivex {

struct CollectorParts {
  void (*fromTag)(const ScannedPage&, const HtmlTag&, const ScanContext&, Sites&) = nullptr;
  void (*fromStyleBlock)(const ScannedPage&, Span, const ScanContext&, Sites&) = nullptr;
  void (*fromScriptBlock)(const ScannedPage&, Span, const ScanContext&, Sites&) = nullptr;
  // Whether what the blocks give comes before what the tags give.
  bool blocksFirst = false;
};

extern const CollectorParts kStylesheetLinkParts, kScriptSourceParts, kImageSourceParts,
    kPageBackgroundParts, kFlashMovieParts, kOtherResourceParts, kPageLinkParts;

// One scan of the page feeding `collectors`; their sites in the order given.
Sites RunCollectors(const ScannedPage& page, const ScanContext& scan,
                    std::initializer_list<const CollectorParts*> collectors);

// One collector on its own: its sites appended to `sites`.
void AppendCollected(const CollectorParts& collector, const ScannedPage& page, const ScanContext& scan,
                     Sites& sites);

}  // namespace lumivex
