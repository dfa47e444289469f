#include "grab/browse/run_browser.h"

#include <algorithm>

#include "primitives/browser/browser_location.h"
#include "primitives/text/ascii.h"

namespace lumivex {

using namespace std::chrono_literals;

namespace {
// Starting the browser and reading its first answer.
constexpr auto kLaunchTime = 20s;
}  // namespace

void RunBrowser::StartEarly() {
  if (started_) return;
  started_ = true;
  startedAt_ = browser::Clock::now();
  const browser::BrowserLocation location = browser::FindBrowser();
  if (!location.found()) {
    error_ = location.error;
    return;
  }
  browser::LaunchSettings launch;
  launch.browserPath = location.path;
  session_ = browser::BrowserSession::Start(launch, error_);
  // A stop or the run's time end a browser step; the other cut-offs (the
  // byte budget …) end the fetching only, and the copy is still checked.
  if (session_) {
    session_->SetInterruption([this] {
      const CutOffReason reason = run_.cutOff.Check();
      return reason == CutOffReason::stopped || reason == CutOffReason::timedOut;
    });
  }
}

browser::BrowserSession* RunBrowser::Get() {
  StartEarly();
  if (ready_ || !session_) return session_.get();
  // Its deadline counts from its start: an early start had the passes' time.
  const browser::BrowserError ready =
      session_->AwaitReady(std::min(startedAt_ + kLaunchTime, run_.cutOff.deadline()));
  if (ready.failed()) {
    error_ = ready;
    session_.reset();
  }
  ready_ = session_ != nullptr;
  return session_.get();
}

browser::PageSettings RunBrowser::PageSettings() const {
  const FetchSettings& fetch = run_.options.fetch;
  browser::PageSettings settings;
  settings.userAgent = fetch.userAgent;
  for (const std::string& line : fetch.extraHeaders) {
    const std::size_t colon = line.find(':');
    const std::string_view name = std::string_view(line).substr(0, colon);
    if (ascii::EqualsIgnoringCase(name, "User-Agent")) {
      const std::size_t value = colon == std::string::npos ? std::string::npos : line.find_first_not_of(' ', colon + 1);
      settings.userAgent = value == std::string::npos ? "" : line.substr(value);
    } else if (!ascii::EqualsIgnoringCase(name, "Accept") && !ascii::EqualsIgnoringCase(name, "Connection")) {
      // Accept and Connection stay the browser's own.
      settings.extraHeaders.push_back(line);
    }
  }
  settings.acceptAnyCertificate = !fetch.verifyPeer;
  return settings;
}

browser::Deadline RunBrowser::StepDeadline(std::chrono::milliseconds step) const {
  return std::min(browser::Clock::now() + step, run_.cutOff.deadline());
}

}  // namespace lumivex
