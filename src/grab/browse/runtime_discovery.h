// Runtime discovery: the original page loaded in a browser after the static
// passes, so that what its code asks for (scripts it adds, chunks a bundler
// computes, fetch() and XMLHttpRequest data, images a lazy loader sets) is
// seen. The browser only observes; the engine fetches what it reports.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

#include "grab/run/run.h"
#include "grab/run/runtime_record.h"

namespace lumivex {

// How long each browser step may take; each is cut shorter by the run's own
// time, and a stop ends it at once.
struct DiscoveryTimes {
  std::chrono::milliseconds start{15000};   // the browser's first answer
  std::chrono::milliseconds load{15000};    // until the page's load event
  std::chrono::milliseconds quiet{500};     // without a request started or ended: the page is quiet
  std::chrono::milliseconds settle{3000};   // the most one wait for quiet takes
  std::chrono::milliseconds scroll{10000};  // scrolling through the page
};

// Starts the browser when made (so that it starts while the static passes
// run); Discover then loads `run.pageAddress` in it with the run's user
// agent, headers and certificate rule, waits for its load event, scrolls
// through it in steps of one window so that lazy loaders fire, waits for
// quiet and answers every web address the page asked for (its
// own document and the browser's own requests left out), in order, once
// each. Nullopt when there is no browser or it could not start (one status
// line says why); a page that did not finish loading answers what it asked
// for until then, with one status line.
class RuntimeDiscoverer {
 public:
  explicit RuntimeDiscoverer(Run& run, DiscoveryTimes times = {});
  ~RuntimeDiscoverer();
  RuntimeDiscoverer(const RuntimeDiscoverer&) = delete;
  RuntimeDiscoverer& operator=(const RuntimeDiscoverer&) = delete;

  std::optional<std::vector<RuntimeRequest>> Discover();

 private:
  class Session;
  Run& run_;
  DiscoveryTimes times_;
  std::unique_ptr<Session> session_;
};

}  // namespace lumivex
