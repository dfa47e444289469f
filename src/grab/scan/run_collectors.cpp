/*
 * Drives the collectors over one HTML scan. ScanHtml calls a visitor for each tag, style block and
 * script block, and the visitor hands the piece to the matching part of every collector.
 * CollectorsVisitor keeps one tag list and one block list per collector and joins them at the end,
 * collector by collector, so the sites come out grouped by collector. StreamingVisitor runs all
 * seven collectors with its own fixed context kQuick rather than the caller's. It passes each
 * piece's sites to a callback at once and skips script blocks.
 */
#include <array>
#include <vector>

#include "grab/scan/collector_parts.h"

namespace lumivex {
namespace {

class CollectorsVisitor : public HtmlVisitor {
 public:
  CollectorsVisitor(const ScannedPage& page, const ScanContext& scan,
                    std::initializer_list<const CollectorParts*> collectors)
      : page_(page), scan_(scan), collectors_(collectors), fromTags_(collectors.size()),
        fromBlocks_(collectors.size()) {}

  // A collector without a fromTag part is passed by, and each collector appends only to its own
  // list, so the lists never mix.
  void OnTag(const HtmlTag& tag) override {
    for (std::size_t c = 0; c < collectors_.size(); ++c) {
      if (collectors_[c]->fromTag) collectors_[c]->fromTag(page_, tag, scan_, fromTags_[c]);
    }
  }
  void OnStyleBlock(Span inside) override {
    for (std::size_t c = 0; c < collectors_.size(); ++c) {
      if (collectors_[c]->fromStyleBlock) collectors_[c]->fromStyleBlock(page_, inside, scan_, fromBlocks_[c]);
    }
  }
  void OnScriptBlock(Span inside) override {
    for (std::size_t c = 0; c < collectors_.size(); ++c) {
      if (collectors_[c]->fromScriptBlock) collectors_[c]->fromScriptBlock(page_, inside, scan_, fromBlocks_[c]);
    }
  }

  // Every part handed over in order, each freed as it goes, so the sites are
  // never held twice.
  Sites InOrder() {
    Sites sites;
    for (std::size_t c = 0; c < collectors_.size(); ++c) {
      // blocksFirst sets the join order: the page backgrounds collector puts its style-block url()
      // values before its background and style attributes.
      Sites& first = collectors_[c]->blocksFirst ? fromBlocks_[c] : fromTags_[c];
      Sites& second = collectors_[c]->blocksFirst ? fromTags_[c] : fromBlocks_[c];
      for (Sites* part : {&first, &second}) {
        // The first non-empty part is swapped in whole, with no moves; every later part is moved
        // in one site at a time and emptied as it goes.
        if (sites.empty()) {
          sites.swap(*part);
          continue;
        }
        while (!part->empty()) {
          sites.push_back(std::move(part->front()));
          part->pop_front();
        }
      }
    }
    return sites;
  }

 private:
  const ScannedPage& page_;
  const ScanContext& scan_;
  std::vector<const CollectorParts*> collectors_;
  std::vector<Sites> fromTags_, fromBlocks_;
};

constexpr std::array kAllCollectors = {&kStylesheetLinkParts, &kScriptSourceParts, &kImageSourceParts,
                                       &kPageBackgroundParts, &kFlashMovieParts, &kOtherResourceParts,
                                       &kPageLinkParts};

// Hands each piece's sites over at once, in page order, and keeps none;
// script blocks are passed by.
class StreamingVisitor : public HtmlVisitor {
 public:
  StreamingVisitor(const ScannedPage& page, const std::function<void(const ReferenceSite&)>& take)
      : page_(page), take_(take) {}

  void OnTag(const HtmlTag& tag) override {
    for (const CollectorParts* collector : kAllCollectors) {
      if (collector->fromTag) collector->fromTag(page_, tag, kQuick, pending_);
    }
    HandOver();
  }
  void OnStyleBlock(Span inside) override {
    for (const CollectorParts* collector : kAllCollectors) {
      if (collector->fromStyleBlock) collector->fromStyleBlock(page_, inside, kQuick, pending_);
    }
    HandOver();
  }
 private:
  static constexpr ScanContext kQuick{0};

  void HandOver() {
    // Sites reach the callback in page order, and pending_ is cleared so each site is handed over
    // once and only one piece's sites are held.
    for (const ReferenceSite& site : pending_) take_(site);
    pending_.clear();
  }

  const ScannedPage& page_;
  // Only a reference is kept, so the callback must outlive the visitor; ForEachMarkupReference
  // keeps it alive for the whole ScanHtml call.
  const std::function<void(const ReferenceSite&)>& take_;
  Sites pending_;
};

}  // namespace

void ForEachMarkupReference(const ScannedPage& page, const std::function<void(const ReferenceSite&)>& take) {
  StreamingVisitor visitor(page, take);
  ScanHtml(page.text, visitor);
}

Sites RunCollectors(const ScannedPage& page, const ScanContext& scan,
                    std::initializer_list<const CollectorParts*> collectors) {
  CollectorsVisitor visitor(page, scan, collectors);
  ScanHtml(page.text, visitor);
  return visitor.InOrder();
}

void AppendCollected(const CollectorParts& collector, const ScannedPage& page, const ScanContext& scan,
                     Sites& sites) {
  // Each call scans the whole page again for one collector, so calling the five Collect functions
  // one after another scans the page five times.
  for (ReferenceSite& site : RunCollectors(page, scan, {&collector})) sites.push_back(std::move(site));
}

Sites CollectPageReferences(const ScannedPage& page, const ScanContext& scan) {
  // One scan serves all seven collectors; sites come out in kAllCollectors order, and within a
  // collector in tag or block order.
  return RunCollectors(page, scan,
                       {kAllCollectors[0], kAllCollectors[1], kAllCollectors[2], kAllCollectors[3],
                        kAllCollectors[4], kAllCollectors[5], kAllCollectors[6]});
}

}  // namespace lumivex
