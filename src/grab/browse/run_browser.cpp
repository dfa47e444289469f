#include "grab/browse/run_browser.h"

#include <algorithm>

namespace lumivex {

using namespace std::chrono_literals;

namespace {
// Starting the browser and reading its first answer.
constexpr auto kLaunchTime = 20s;
}  // namespace

browser::BrowserSession* RunBrowser::Get() {
  if (tried_) return session_.get();
  tried_ = true;
  session_ = browser::BrowserSession::Launch({}, StepDeadline(kLaunchTime), error_);
  // A stop or the run's time end a browser step; the other cut-offs (the
  // byte budget …) end the fetching only, and the copy is still checked.
  if (session_) {
    session_->SetInterruption([this] {
      const CutOffReason reason = run_.cutOff.Check();
      return reason == CutOffReason::stopped || reason == CutOffReason::timedOut;
    });
  }
  return session_.get();
}

browser::PageSettings RunBrowser::PageSettings() const {
  browser::PageSettings settings;
  settings.userAgent = run_.options.fetch.userAgent;
  settings.extraHeaders = run_.options.fetch.extraHeaders;
  settings.acceptAnyCertificate = !run_.options.fetch.verifyPeer;
  return settings;
}

browser::Deadline RunBrowser::StepDeadline(std::chrono::milliseconds step) const {
  return std::min(browser::Clock::now() + step, run_.cutOff.deadline());
}

}  // namespace lumivex
