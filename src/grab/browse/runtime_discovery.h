// Runtime discovery: the original page loaded in a browser after the static
// passes, so that what its code asks for (scripts it adds, chunks a bundler
// computes, fetch() and XMLHttpRequest data, images a lazy loader sets) is
// seen. The browser only observes; the engine fetches what it reports.
#pragma once

#include <optional>
#include <vector>

#include "grab/run/run.h"
#include "grab/run/runtime_record.h"

namespace lumivex {

class RunBrowser;

// Starts the run's browser when made (so that it starts while the static
// passes run); Discover then visits `run.pageAddress` in it as a reader would
// (VisitPage: loaded, left to go quiet, scrolled through so that lazy loaders
// fire, left to go quiet again, every step bounded) and answers every web
// address the page asked for (its own document and the browser's own requests
// left out), in order, once each. What the page did is kept in the run's
// browser for the copy's check, which then need not load the original again.
// Nullopt when there is no browser or it could not start (one status line
// says why); a page that did not finish loading answers what it asked for
// until then, with one status line.
class RuntimeDiscoverer {
 public:
  RuntimeDiscoverer(Run& run, RunBrowser& browser);

  std::optional<std::vector<RuntimeRequest>> Discover();

 private:
  Run& run_;
  RunBrowser& browser_;
};

}  // namespace lumivex
