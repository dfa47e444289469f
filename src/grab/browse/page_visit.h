// One page opened in the run's browser the way a reader opens it: loaded,
// left to go quiet, scrolled through so that what loads on sight loads, and
// left to go quiet again. Every step is bounded: a page that never goes quiet
// is cut at its deadline and taken as it stands.
#pragma once

#include <functional>
#include <string>

#include "grab/browse/page_observation.h"
#include "primitives/browser/browser_page.h"
#include "primitives/browser/browser_session.h"

namespace lumivex {

struct VisitSettings {
  browser::PageSettings page;
  browser::Deadline deadline;  // the whole visit's, the load's included
  bool scroll = true;
  // Every request to the network is refused (a copy opened from disk must
  // not reach out); the refused requests are still observed.
  bool refuseNetwork = false;
  // Another visit follows: a blank page for it is opened once this one's is,
  // so that its renderer starts while this page loads.
  bool spareForNext = false;
};

struct PageVisit {
  browser::BrowserPage page;  // open until the caller closes it
  browser::BrowserError error;
  bool loaded = false;  // the load event came before the deadline
};

// Every event of the visited page, for a caller that reads more of them.
using PageEventListener = std::function<void(const browser::Event&)>;

// Opens `url` in a new page of `browser` and feeds every event of that page
// to `observation` (and to `alsoTell`, when given).
PageVisit VisitPage(browser::BrowserSession& browser, const std::string& url, const VisitSettings& settings,
                    PageObservation& observation, const PageEventListener& alsoTell = {});

}  // namespace lumivex
