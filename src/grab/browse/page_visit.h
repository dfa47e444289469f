// One page opened in the run's browser the way a reader opens it: loaded,
// left to go quiet, scrolled through so that what loads on sight loads, and
// left to go quiet again. Every step is bounded: a page that never goes quiet
// is cut at its deadline and taken as it stands.
#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "grab/browse/page_observation.h"
#include "primitives/browser/browser_page.h"
#include "primitives/browser/browser_session.h"

namespace lumivex {

// Quiet: no request of the page in flight for this long. Loaders that chain
// requests do so within a few tens of milliseconds of the one before, and
// after the wait that follows the load the scroll gives lazy loaders their
// own turn and wait.
inline constexpr std::chrono::milliseconds kQuietSpell{300};

struct VisitSettings {
  browser::PageSettings page;
  browser::Deadline deadline;  // the whole visit's, the load's included
  bool scroll = true;
  // How long the page must go without a request in flight to be taken as
  // done, after its load and after its scroll.
  std::chrono::milliseconds quietSpell = kQuietSpell;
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
  // After the load, and after the scroll ended: the longest the page stayed
  // with no request in flight before it started another (a timer, a chain of
  // loaders), the wait that ended the visit aside.
  std::chrono::milliseconds longestPause{0};
};

// The quiet spell for a page that runs what a page visited before ran (the
// copy of an original): that page's longest pause and a margin, never more
// than kQuietSpell. What the original did after a pause the copy does after
// the same pause, and a page that started nothing after a pause needs no
// longer a wait.
std::chrono::milliseconds QuietSpellAfter(std::chrono::milliseconds longestPause);

// Every event of the visited page, for a caller that reads more of them.
using PageEventListener = std::function<void(const browser::Event&)>;

// Opens `url` in a new page of `browser` and feeds every event of that page
// to `observation` (and to `alsoTell`, when given).
PageVisit VisitPage(browser::BrowserSession& browser, const std::string& url, const VisitSettings& settings,
                    PageObservation& observation, const PageEventListener& alsoTell = {});

}  // namespace lumivex
