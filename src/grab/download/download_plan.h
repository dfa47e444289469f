// Which address each pass fetches, in the order its lines are reported.
#pragma once

#include <array>
#include <string>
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
};

// The passes that fetch, in the order they run (the first values of Pass).
inline constexpr std::array kFetchPasses = {Pass::Stylesheets,     Pass::Scripts, Pass::Images,
                                            Pass::PageBackgrounds, Pass::Movies,  Pass::Others,
                                            Pass::StylesheetBackgrounds};

class DownloadPlan {
 public:
  // Addresses that are never fetched as resources (the page itself).
  void Reserve(const std::string& key) { known_.insert(key); }

  // Adds the fetch of `site`'s address to its pass unless the run knows the
  // address already, the value holds a control byte, or the site is never
  // fetched (a link, a script string). `reported` is the
  // reference as the log shows it. Returns the new entry, or nullptr.
  const PlannedFetch* Add(const ReferenceSite& site, const Text& reported, const PageBase& base);

  std::vector<PlannedFetch>& ListOf(Pass pass) { return passes_[static_cast<std::size_t>(pass)]; }

  // Whether the run knows the address already (planned or reserved).
  bool Knows(const std::string& key) const { return known_.contains(key); }
  // The local name of an address fetched outside the passes.
  const Text& NameFor(const std::string& key, const Text& url) { return names_.NameFor(key, url); }

 private:
  std::array<std::vector<PlannedFetch>, kFetchPasses.size()> passes_;
  std::unordered_set<std::string> known_;
  LocalNames names_;
};

// How a stylesheet's own reference is reported: a relative value gets the
// folder of the stylesheet's reference in front ("css/" + "img/a.gif"), so
// the log shows where it lies; anything else stands as written.
Text ReportedFromStylesheet(const Text& stylesheetReference, const std::string& value);

}  // namespace lumivex
