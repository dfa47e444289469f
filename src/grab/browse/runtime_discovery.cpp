#include "grab/browse/runtime_discovery.h"

#include <algorithm>

#include "grab/browse/page_requests.h"
#include "grab/run/status_texts.h"
#include "primitives/browser/browser_location.h"
#include "primitives/browser/browser_page.h"
#include "primitives/text/ascii.h"

namespace lumivex {
namespace {

using browser::BrowserError;
using browser::BrowserFailure;
using browser::BrowserSession;
using browser::Clock;
using browser::Deadline;

// Scrolls one window at a time to the end of the page (at most 40 steps),
// pausing for the page's observers, and back to the top.
constexpr const char* kScrollThrough = R"js((async () => {
  const pause = () => new Promise(done => setTimeout(done, 100));
  const end = () => Math.max(document.documentElement.scrollHeight, document.body ? document.body.scrollHeight : 0);
  for (let step = 0, y = 0; step < 40 && y < end(); ++step, y += innerHeight) { scrollTo(0, y); await pause(); }
  scrollTo(0, end()); await pause();
  scrollTo(0, 0); await pause();
  return true;
})())js";

// The run's request settings as the browser's page takes them: a User-Agent
// line among the extra headers overrides the agent, as it does for the
// engine's fetches; Accept and Connection stay the browser's own.
browser::PageSettings PageSettingsOf(const RunOptions& options) {
  browser::PageSettings settings;
  settings.userAgent = options.fetch.userAgent;
  for (const std::string& line : options.fetch.extraHeaders) {
    const std::size_t colon = line.find(':');
    const std::string_view name = std::string_view(line).substr(0, colon);
    if (ascii::EqualsIgnoringCase(name, "User-Agent")) {
      const std::size_t value = colon == std::string::npos ? std::string::npos : line.find_first_not_of(' ', colon + 1);
      settings.userAgent = value == std::string::npos ? "" : line.substr(value);
    } else if (!ascii::EqualsIgnoringCase(name, "Accept") && !ascii::EqualsIgnoringCase(name, "Connection")) {
      settings.extraHeaders.push_back(line);
    }
  }
  settings.acceptAnyCertificate = !options.fetch.verifyPeer;
  return settings;
}

}  // namespace

// The browser of one discovery, from its start to the page's last request.
class RuntimeDiscoverer::Session {
 public:
  Session(Run& run, const DiscoveryTimes& times) : run_(run), times_(times) {
    const browser::BrowserLocation location = browser::FindBrowser();
    if (!location.found()) {
      startError_ = location.error;
      return;
    }
    browser::LaunchSettings launch;
    launch.browserPath = location.path;
    browser_ = BrowserSession::Start(launch, startError_);
    startedAt_ = Clock::now();
  }

  std::optional<std::vector<RuntimeRequest>> Discover() {
    if (startError_.failure == BrowserFailure::NotFound) return Skipped(status::kNoBrowser, startError_);
    if (!browser_) return Skipped(status::kBrowserStepFailed, startError_);
    browser_->SetInterruption([this] { return run_.cutOff.Due(); });
    // The browser had the passes' time to start: its own deadline counts from its start.
    const BrowserError ready = browser_->AwaitReady(std::min(startedAt_ + times_.start, run_.cutOff.deadline()));
    if (ready.failed()) return Skipped(status::kBrowserStepFailed, ready);

    const browser::PageOpening opened =
        browser::OpenPage(*browser_, PageSettingsOf(run_.options), Within(times_.start));
    if (opened.error.failed()) return Skipped(status::kBrowserStepFailed, opened.error);
    requests_.emplace(opened.page.sessionId);
    BrowserError error = browser::NavigatePage(*browser_, opened.page, std::string(run_.pageAddress.view()),
                                               Within(times_.load));
    if (!error.failed()) error = AwaitLoad(opened.page);
    // Scrolled at once: what the page starts after its load is waited for
    // with what the scroll starts, in one wait for quiet.
    if (!error.failed()) {
      error = browser::EvaluateInPage(*browser_, opened.page, kScrollThrough, Within(times_.scroll)).error;
    }
    if (!error.failed()) error = AwaitQuiet();
    if (error.failed() && error.failure != BrowserFailure::Stopped) Say(status::kBrowserStepFailed, error);
    browser_.reset();
    return requests_->requests();
  }

 private:
  // A deadline `span` from now, never past the run's own.
  Deadline Within(std::chrono::milliseconds span) const {
    return std::min(Clock::now() + span, run_.cutOff.deadline());
  }

  void Say(const char* opening, const BrowserError& error) {
    AppendStatus(*run_.controls, ConcatText(opening, Text::FromBytesUpToZero(error.message)));
  }

  std::optional<std::vector<RuntimeRequest>> Skipped(const char* opening, const BrowserError& error) {
    if (error.failure != BrowserFailure::Stopped) Say(opening, error);
    browser_.reset();
    return std::nullopt;
  }

  // Takes one event in; true when a request of the page started or ended.
  bool Take(const browser::Event& event) {
    const std::size_t before = requests_->started() + requests_->InFlight();
    requests_->Take(event);
    return requests_->started() + requests_->InFlight() != before;
  }

  BrowserError AwaitLoad(const browser::BrowserPage& page) {
    const Deadline deadline = Within(times_.load);
    BrowserError error;
    while (const std::optional<browser::Event> event = browser_->NextEvent(deadline, &error)) {
      Take(*event);
      if (event->method == "Page.loadEventFired" && event->sessionId == page.sessionId) return {};
    }
    return error;
  }

  // Until no request started or ended for `quiet`, at most `settle`. A page
  // that stays busy is no failure: what it asked for until then counts.
  BrowserError AwaitQuiet() {
    const Deadline end = Within(times_.settle);
    Deadline quietAt = std::min(Clock::now() + times_.quiet, end);
    BrowserError error;
    while (true) {
      const std::optional<browser::Event> event = browser_->NextEvent(quietAt, &error);
      if (!event) return error.failure == BrowserFailure::TimedOut ? BrowserError{} : error;
      if (Take(*event)) quietAt = std::min(Clock::now() + times_.quiet, end);
    }
  }

  Run& run_;
  const DiscoveryTimes& times_;
  BrowserError startError_;
  Clock::time_point startedAt_;
  std::unique_ptr<BrowserSession> browser_;
  std::optional<PageRequests> requests_;
};

RuntimeDiscoverer::RuntimeDiscoverer(Run& run, DiscoveryTimes times)
    : run_(run), times_(times), session_(std::make_unique<Session>(run_, times_)) {}

RuntimeDiscoverer::~RuntimeDiscoverer() = default;

std::optional<std::vector<RuntimeRequest>> RuntimeDiscoverer::Discover() { return session_->Discover(); }

}  // namespace lumivex
