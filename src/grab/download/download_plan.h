// Which address each pass fetches, in the order its lines are reported.
#pragma once

#include <array>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "grab/names/local_names.h"
#include "grab/names/resolve.h"
#include "grab/scan/reference_site.h"

namespace lumivex {

struct PlannedFetch {
  Text reference;   // as reported and listed: the first spelling met
  Text url;         // the absolute address fetched
  std::string key;  // AddressKey of url
  Text localName;
  Pass pass = Pass::Others;
  // Only guessed from a script's text: a failure is said but not counted.
  bool guess = false;
  bool namedByStylesheet = false;  // found in a saved stylesheet, not in the page
};

// The passes that fetch, in the order they run (the first values of Pass).
inline constexpr std::array kFetchPasses = {Pass::Stylesheets,     Pass::Scripts, Pass::Images,
                                            Pass::PageBackgrounds, Pass::Movies,  Pass::Others,
                                            Pass::StylesheetBackgrounds};

class DownloadPlan {
 public:
  // Addresses that are never fetched as resources (the page itself, a
  // frame's document). False when the run knew the address already.
  bool Reserve(const std::string& key) { return known_.insert(key).second; }

  // Adds the fetch of `site`'s address to its pass unless the run knows the
  // address already, the value holds a control byte, or the site is never
  // fetched (a link, a script string). `reported` is the
  // reference as the log shows it; `namedByStylesheet` whether the site
  // stands in a saved stylesheet. A stylesheet's local name ends in ".css".
  // Returns the new entry, or nullptr.
  const PlannedFetch* Add(const ReferenceSite& site, const Text& reported, const PageBase& base,
                          bool namedByStylesheet = false);

  std::vector<PlannedFetch>& ListOf(Pass pass) { return passes_[static_cast<std::size_t>(pass)]; }

  // Plans the fetch of an absolute address the page asked for while it ran,
  // reported as `url` and handled as a fetch of `pass` (a stylesheet is named
  // and read as one), unless the run knows the address already. The entry is
  // kept apart from the passes' lists, in RuntimeList().
  const PlannedFetch* AddRuntime(const Text& url, Pass pass);
  std::vector<PlannedFetch>& RuntimeList() { return runtime_; }

  // The name a framed answer (reserved) is saved under, from `urlForName`:
  // a document's ends in ".html"; any other's in `ending`, or as its address
  // when `ending` is empty.
  const Text& NameDocument(const std::string& key, const Text& urlForName) {
    return names_.NameFor(key, urlForName, NameKind::document, CodePage::Utf8);
  }
  const Text& NameFramedFile(const std::string& key, const Text& urlForName, std::string_view ending) {
    return names_.NameFor(key, urlForName, NameKind::resource, CodePage::Utf8, ending);
  }
  // Whether the run knows the address already (planned or reserved).
  bool Knows(const std::string& key) const { return known_.contains(key); }
  // The local name of an address fetched outside the passes.
  const Text& NameFor(const std::string& key, const Text& url) {
    return names_.NameFor(key, AddressForNaming(url), NameKind::resource, CodePage::Utf8);
  }

 private:
  std::array<std::vector<PlannedFetch>, kFetchPasses.size()> passes_;
  std::vector<PlannedFetch> runtime_;
  std::unordered_set<std::string> known_;
  LocalNames names_;
  // Where each planned guess stands, so that a later real reference to the
  // same address makes it no guess.
  std::unordered_map<std::string, std::pair<Pass, std::size_t>> guesses_;
};

// How a stylesheet's own reference is reported: a relative value gets the
// folder of the stylesheet's reference in front ("css/" + "img/a.gif"), so
// the log shows where it lies; anything else stands as written.
Text ReportedFromStylesheet(const Text& stylesheetReference, const std::string& value);

}  // namespace lumivex
