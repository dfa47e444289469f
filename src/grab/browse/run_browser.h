// The run's one browser, started when a browser step first asks for it and
// ended with the run. A browser that cannot be had is asked for once: every
// later step hears the same reason.
#pragma once

#include <memory>

#include "grab/run/run.h"
#include "primitives/browser/browser_page.h"
#include "primitives/browser/browser_session.h"

namespace lumivex {

class RunBrowser {
 public:
  explicit RunBrowser(Run& run) : run_(run) {}

  // The browser, started now if it is not yet; null when it cannot be had,
  // with the reason in `error()`.
  browser::BrowserSession* Get();
  const browser::BrowserError& error() const { return error_; }

  // How the run's pages are opened: its user agent, its extra headers, and any
  // certificate when the run checks none.
  browser::PageSettings PageSettings() const;

  // A deadline for one step: `step` from now, and never past the run's time.
  browser::Deadline StepDeadline(std::chrono::milliseconds step) const;

 private:
  Run& run_;
  std::unique_ptr<browser::BrowserSession> session_;
  browser::BrowserError error_;
  bool tried_ = false;
};

}  // namespace lumivex
