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
// A page that went this long with no request in flight and has nothing
// scheduled to run (no timer, animation frame or idle callback waiting, no
// interval) is quiet at once: what starts a request that late is a callback
// that was waiting, and none is. Loaders that chain requests do so within a
// few tens of milliseconds.
constexpr auto kSettled = 100ms;
// The longest wait for quiet after the load and after the scroll: a page that
// polls or streams never goes quiet.
constexpr auto kLongestQuietWait = 5s;
// The longest wait for the load event: a page held up by a resource that never
// comes is taken as it stands then.
constexpr auto kLongestLoadWait = 15s;
// The longest the scroll may take: its 50 steps of 50 ms, and time to spare.
// A page whose script keeps it busy never runs the scroll, and is taken as
// it stands then.
constexpr auto kLongestScroll = 5s;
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

// Run in every document of the visited page before its own scripts: keeps
// count of the callbacks waiting to run, so that a visit can ask whether
// anything is left to happen. The page's functions are wrapped, not changed:
// each still does what it did. A timer given as text cannot be followed, and
// then nothing is said.
constexpr const char* kScheduleTracker = R"JS((() => {
  if (Object.prototype.hasOwnProperty.call(window, "__lumivexScheduled")) return;
  const waiting = [new Set(), new Set(), new Set(), new Set()];
  const [timeouts, frames, idles, intervals] = waiting;
  let untold = false;
  const wrap = (name, ids, once) => {
    const start = window[name];
    if (typeof start !== "function") return;
    window[name] = {[name](handler, ...rest) {
      if (typeof handler !== "function") {
        untold = true;
        return start.call(window, handler, ...rest);
      }
      const id = start.call(window, once ? function (...args) {
        ids.delete(id);
        return handler.apply(this, args);
      } : handler, ...rest);
      ids.add(id);
      return id;
    }}[name];
  };
  const unwrap = (name, sets) => {
    const cancel = window[name];
    if (typeof cancel !== "function") return;
    window[name] = {[name](id) {
      for (const ids of sets) ids.delete(id);
      return cancel.call(window, id);
    }}[name];
  };
  wrap("setTimeout", timeouts, true);
  wrap("setInterval", intervals, false);
  wrap("requestAnimationFrame", frames, true);
  wrap("requestIdleCallback", idles, true);
  // Timers and intervals share their numbers: either call clears either.
  unwrap("clearTimeout", [timeouts, intervals]);
  unwrap("clearInterval", [timeouts, intervals]);
  unwrap("cancelAnimationFrame", [frames]);
  unwrap("cancelIdleCallback", [idles]);
  Object.defineProperty(window, "__lumivexScheduled", {
    value: () => untold ? -1 : waiting.reduce((sum, ids) => sum + ids.size, 0),
  });
})())JS";

// How many callbacks of the page wait to run; -1 when that cannot be told:
// the tracker is missing, a timer was given as text, or the page has frames,
// whose documents keep counts of their own.
constexpr const char* kScheduledCount =
    "(() => { const count = window.__lumivexScheduled;"
    " return typeof count !== 'function' || window.frames.length > 0 ? -1 : count(); })()";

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
  Clock::time_point QuietAt() const { return IdleFor(spell_); }
  // When the page, if nothing more happens, has settled (kSettled); never
  // while a request is in flight.
  Clock::time_point SettledAt() const { return IdleFor(kSettled); }
  // Changes with every request that starts or ends.
  Clock::time_point lastChange() const { return lastChange_; }
  std::chrono::milliseconds longestPause() const { return longestPause_; }

 private:
  Clock::time_point IdleFor(std::chrono::milliseconds spell) const {
    return inFlight_.empty() ? lastChange_ + spell : Clock::time_point::max();
  }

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

  // Quiet: no request in flight for the spell; or settled, with nothing
  // scheduled to run, which the page is asked once each time it settles.
  void WaitForQuiet(Deadline deadline) {
    std::optional<Clock::time_point> askedAfter;  // the change after which the page was asked
    const auto askedThisTime = [&] { return askedAfter == traffic_.lastChange(); };
    const auto done = [&] {
      if (traffic_.Quiet()) return true;
      if (Clock::now() < traffic_.SettledAt() || askedThisTime()) return false;
      askedAfter = traffic_.lastChange();
      const bool nothingScheduled = NothingScheduled(deadline);
      // What came while the page was asked counts first.
      TakeQueuedEvents();
      return nothingScheduled && askedThisTime() && Clock::now() >= traffic_.SettledAt();
    };
    const auto doneAt = [&] { return askedThisTime() ? traffic_.QuietAt() : traffic_.SettledAt(); };
    TakeEventsUntil(std::min(deadline, Clock::now() + kLongestQuietWait), done, doneAt);
    visit_.longestPause = traffic_.longestPause();
  }

  void CountPausesFromNow() { traffic_.CountPausesFromNow(); }

 private:
  // Asked for no longer than the page takes to settle: a page whose script
  // keeps it busy cannot answer, and is then taken by the quiet rule alone.
  bool NothingScheduled(Deadline deadline) {
    const browser::Answer count =
        browser::EvaluateInPage(browser_, visit_.page, kScheduledCount, std::min(deadline, Clock::now() + kSettled));
    if (count.error.failure == browser::BrowserFailure::Gone) visit_.error = count.error;
    const auto value = count.result.find("value");
    return count.ok() && value != count.result.end() && value->is_number() && value->get<double>() == 0;
  }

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
  if (!visit.error.failed()) {
    visit.error = browser
                      .Call("Page.addScriptToEvaluateOnNewDocument", {{"source", kScheduleTracker}},
                            settings.deadline, visit.page.sessionId)
                      .error;
  }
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
  const browser::Answer scrolled = browser::EvaluateInPage(browser, visit.page, kScrollThrough,
                                                           std::min(settings.deadline, Clock::now() + kLongestScroll));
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
