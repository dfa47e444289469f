/*
 * Visits the run's page once in its shared browser and gathers the web requests the page made,
 * through a listener that feeds each event of the page to a PageRequests. The constructor starts
 * the browser early, and Discover waits for it. Only a visit without an error leaves its
 * observation and longest pause in the RunBrowser for the copy's check.
 */
#include "grab/browse/runtime_discovery.h"

#include <chrono>

#include "grab/browse/page_requests.h"
#include "grab/browse/page_visit.h"
#include "grab/browse/run_browser.h"
#include "grab/run/status_texts.h"

namespace lumivex {
namespace {

using namespace std::chrono_literals;
using browser::BrowserError;
using browser::BrowserFailure;

// The page's load, its waits for quiet and its scroll.
constexpr auto kVisitTime = 45s;

void Say(Run& run, const char* opening, const BrowserError& error) {
  AppendStatus(*run.controls, ConcatText(opening, Text::FromBytesUpToZero(error.message)));
}

}  // namespace

RuntimeDiscoverer::RuntimeDiscoverer(Run& run, RunBrowser& browser) : run_(run), browser_(browser) {
  browser_.StartEarly();
}

std::optional<std::vector<RuntimeRequest>> RuntimeDiscoverer::Discover() {
  browser::BrowserSession* const session = browser_.Get();
  if (session == nullptr) {
    const BrowserError& error = browser_.error();
    // A Stopped failure gets no status line; NotFound reports that there is no browser, and any
    // other failure that the browser step failed.
    if (error.failure != BrowserFailure::Stopped) {
      Say(run_, error.failure == BrowserFailure::NotFound ? status::kNoBrowser : status::kBrowserStepFailed, error);
    }
    return std::nullopt;
  }
  // The visit hands over the events of its own page only.
  std::optional<PageRequests> requests;
  const auto takeRequest = [&requests](const browser::Event& event) {
    // Made lazily from the first event's session, so a visit that delivers no event leaves it
    // empty.
    if (!requests) requests.emplace(event.sessionId);
    requests->Take(event);
  };
  PageObservation original;
  // The copy's check follows the discovery.
  const VisitSettings settings{
      .page = browser_.PageSettings(), .deadline = browser_.StepDeadline(kVisitTime), .spareForNext = true};
  const PageVisit visit = VisitPage(*session, run_.pageAddress.str(), settings, original, takeRequest);
  if (visit.error.failed() && visit.error.failure != BrowserFailure::Stopped) {
    Say(run_, status::kBrowserStepFailed, visit.error);
  }
  // Closed whether or not the visit failed, before anything is kept.
  browser::ClosePage(*session, visit.page, browser_.StepDeadline(5s));
  if (!visit.error.failed()) browser_.KeepOriginal({std::move(original), visit.longestPause});
  // No event still answers an empty list, because nullopt is only for a browser that cannot be
  // had.
  if (!requests) return std::vector<RuntimeRequest>{};
  return requests->requests();
}

}  // namespace lumivex
