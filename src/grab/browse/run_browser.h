// The run's one browser, started when a browser step first asks for it and
// ended with the run. A browser that cannot be had is asked for once: every
// later step hears the same reason.
#pragma once

#include <chrono>
#include <memory>
#include <optional>

#include "grab/browse/page_observation.h"

#include "grab/run/run.h"
#include "primitives/browser/browser_page.h"
#include "primitives/browser/browser_session.h"

namespace lumivex {

// A page as a visit saw it: what it did, and at what pace.
struct ObservedVisit {
  PageObservation observation;
  std::chrono::milliseconds longestPause{0};  // PageVisit::longestPause
};

class RunBrowser {
 public:
  explicit RunBrowser(Run& run) : run_(run) {}

  // Starts the browser without waiting for it, so that it starts while the
  // run does other work (the static passes); Get then waits for it.
  void StartEarly();
  // The browser, started now if it is not yet, ready; null when it cannot be
  // had, with the reason in `error()`.
  browser::BrowserSession* Get();
  const browser::BrowserError& error() const { return error_; }

  // How the run's pages are opened: its user agent (a User-Agent line among
  // its extra headers overrides it, as for the engine's fetches), its other
  // extra headers, and any certificate when the run checks none.
  browser::PageSettings PageSettings() const;

  // What the original page did in this browser (the runtime discovery's
  // visit), for the copy's check; null when it was not visited whole.
  void KeepOriginal(ObservedVisit original) { original_ = std::move(original); }
  const ObservedVisit* Original() const { return original_ ? &*original_ : nullptr; }

  // A deadline for one step: `step` from now, and never past the run's time.
  browser::Deadline StepDeadline(std::chrono::milliseconds step) const;

 private:
  Run& run_;
  std::unique_ptr<browser::BrowserSession> session_;
  browser::BrowserError error_;
  std::optional<ObservedVisit> original_;
  bool started_ = false;
  bool ready_ = false;
  browser::Clock::time_point startedAt_;
};

}  // namespace lumivex
