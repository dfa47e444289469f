#include "grab/browse/page_visit.h"

#include <algorithm>
#include <optional>
#include <set>

namespace lumivex {
namespace {

using browser::BrowserSession;
using browser::Clock;
using browser::Deadline;
using browser::Event;
using namespace std::chrono_literals;

// Added to the longest pause a page made before, for a page that runs the
// same scripts: its timers fire as late, its chained loads start as soon.
constexpr auto kPauseMargin = 100ms;
// The longest wait for quiet after the load and after the scroll: a page that
// polls or streams never goes quiet.
constexpr auto kLongestQuietWait = 5s;
// The longest wait for the load event: a page held up by a resource that never
// comes is taken as it stands then.
constexpr auto kLongestLoadWait = 15s;
// Scrolled one window height at a time, a pause for lazy loaders at each, at
// most this many steps, then back to the top; a page no taller than the
// window is not scrolled and not waited for.
constexpr const char* kScrollThrough =
    "(async () => {"
    "  const pause = () => new Promise((done) => setTimeout(done, 50));"
    "  const step = Math.max(window.innerHeight, 100);"
    "  const end = () => Math.max(document.documentElement.scrollHeight, document.body ? document.body.scrollHeight : 0);"
    "  let steps = 0;"
    "  for (let y = step; y < end() && steps < 50; y += step, ++steps) {"
    "    window.scrollTo(0, y); await pause();"
    "  }"
    "  if (steps > 0) { window.scrollTo(0, 0); await pause(); }"
    "})()";

// The page's requests still in flight, read from its events, and the
// pauses it made between them.
class Traffic {
 public:
  explicit Traffic(std::chrono::milliseconds spell) : spell_(spell) {}

  void Take(const Event& event) {
    const std::string id = event.params.value("requestId", std::string());
    if (event.method == "Network.requestWillBeSent") {
      if (inFlight_.empty()) NotePause();
      inFlight_.insert(id);
      lastChange_ = Clock::now();
    } else if (event.method == "Network.loadingFinished" || event.method == "Network.loadingFailed") {
      inFlight_.erase(id);
      lastChange_ = Clock::now();
    }
  }
  // From now on the pauses count: the page has loaded, or its scroll has ended.
  void CountPausesFromNow() { countingFrom_ = Clock::now(); }

  bool Quiet() const { return Clock::now() >= QuietAt(); }
  // When the page is quiet if nothing more happens; never while a request is in flight.
  Clock::time_point QuietAt() const {
    return inFlight_.empty() ? lastChange_ + spell_ : Clock::time_point::max();
  }
  std::chrono::milliseconds longestPause() const { return longestPause_; }

 private:
  // A request starts with none in flight: the page paused since the last
  // one ended (or since the pauses began to count).
  void NotePause() {
    if (!countingFrom_) return;
    const auto pause = Clock::now() - std::max(lastChange_, *countingFrom_);
    longestPause_ = std::max(longestPause_, std::chrono::duration_cast<std::chrono::milliseconds>(pause));
  }

  std::chrono::milliseconds spell_;
  std::set<std::string> inFlight_;
  Clock::time_point lastChange_ = Clock::now();
  std::optional<Clock::time_point> countingFrom_;
  std::chrono::milliseconds longestPause_{0};
};

class Visit {
 public:
  Visit(BrowserSession& browser, PageObservation& observation, const PageEventListener& alsoTell, PageVisit& visit,
        std::chrono::milliseconds quietSpell)
      : browser_(browser), observation_(observation), alsoTell_(alsoTell), visit_(visit), traffic_(quietSpell) {}

  // Takes the events that came so far, and waits for more until `until`
  // or until `done` holds; `doneAt` tells when `done` will hold if no
  // event comes first, so that the wait ends then and not later.
  template <typename Done, typename DoneAt>
  void TakeEventsUntil(Deadline until, Done done, DoneAt doneAt) {
    while (!done()) {
      const Deadline slice = std::min({until, Clock::now() + 100ms, doneAt()});
      browser::BrowserError why;
      std::optional<Event> event = browser_.NextEvent(slice, &why);
      if (event) {
        Take(*event);
        continue;
      }
      if (why.failure != browser::BrowserFailure::TimedOut) {
        visit_.error = why;
        return;
      }
      if (Clock::now() >= until) return;
    }
  }

  void TakeQueuedEvents() {
    for (const Event& event : browser_.TakeEvents()) Take(event);
  }

  void WaitForLoad(Deadline deadline) {
    TakeEventsUntil(std::min(deadline, Clock::now() + kLongestLoadWait), [this] { return visit_.loaded; },
                    [] { return Deadline::max(); });
    traffic_.CountPausesFromNow();
  }

  void WaitForQuiet(Deadline deadline) {
    TakeEventsUntil(std::min(deadline, Clock::now() + kLongestQuietWait), [this] { return traffic_.Quiet(); },
                    [this] { return traffic_.QuietAt(); });
    visit_.longestPause = traffic_.longestPause();
  }

  void CountPausesFromNow() { traffic_.CountPausesFromNow(); }

 private:
  void Take(const Event& event) {
    if (event.sessionId != visit_.page.sessionId) return;
    if (event.method == "Page.loadEventFired") visit_.loaded = true;
    traffic_.Take(event);
    observation_.Take(event.method, event.params);
    if (alsoTell_) alsoTell_(event);
  }

  BrowserSession& browser_;
  PageObservation& observation_;
  const PageEventListener& alsoTell_;
  PageVisit& visit_;
  Traffic traffic_;
};

browser::BrowserError RefuseNetwork(BrowserSession& browser, const browser::BrowserPage& page, Deadline deadline) {
  const browser::Json patterns = {"http://*", "https://*", "ws://*", "wss://*"};
  return browser.Call("Network.setBlockedURLs", {{"urls", patterns}}, deadline, page.sessionId).error;
}

}  // namespace

std::chrono::milliseconds QuietSpellAfter(std::chrono::milliseconds longestPause) {
  return std::min<std::chrono::milliseconds>(longestPause + kPauseMargin, kQuietSpell);
}

PageVisit VisitPage(BrowserSession& browser, const std::string& url, const VisitSettings& settings,
                    PageObservation& observation, const PageEventListener& alsoTell) {
  PageVisit visit;
  const browser::PageOpening opening = browser::OpenPage(browser, settings.page, settings.deadline);
  visit.page = opening.page;
  visit.error = opening.error;
  if (visit.error.failed()) return visit;
  // Script errors the browser logs rather than throws (a refused module, a
  // blocked frame) come as log entries.
  visit.error = browser.Call("Log.enable", browser::Json::object(), settings.deadline, visit.page.sessionId).error;
  if (!visit.error.failed() && settings.refuseNetwork) visit.error = RefuseNetwork(browser, visit.page, settings.deadline);
  if (visit.error.failed()) return visit;
  // A spare that could not be opened is opened when needed.
  if (settings.spareForNext) browser::OpenSparePage(browser, settings.deadline);

  Visit events(browser, observation, alsoTell, visit, settings.quietSpell);
  events.TakeQueuedEvents();
  visit.error = browser::NavigatePage(browser, visit.page, url, settings.deadline);
  if (visit.error.failed()) return visit;
  events.WaitForLoad(settings.deadline);
  if (visit.error.failed()) return visit;
  events.WaitForQuiet(settings.deadline);
  if (!settings.scroll || visit.error.failed()) return visit;
  const browser::Answer scrolled = browser::EvaluateInPage(browser, visit.page, kScrollThrough, settings.deadline);
  // A page whose scrolling failed is still taken as it stands.
  if (scrolled.error.failure == browser::BrowserFailure::Gone) visit.error = scrolled.error;
  // What the scroll set off came while it ran, and is taken now, at once:
  // the pauses count from its end.
  events.TakeQueuedEvents();
  events.CountPausesFromNow();
  if (!visit.error.failed()) events.WaitForQuiet(settings.deadline);
  return visit;
}

}  // namespace lumivex
