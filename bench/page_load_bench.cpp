// The page's own load time in the browser the run consults: from the
// navigation to the load event, the page opened afresh each time in one
// browser. bench/browser_steps.sh subtracts it from what --browser adds, to
// show what the browser steps cost beyond loading the page.
//
//   page_load_bench URL [RUNS]   (default 5; prints the median and each run, in ms)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "primitives/browser/browser_location.h"
#include "primitives/browser/browser_page.h"
#include "primitives/browser/browser_session.h"

using namespace lumivex::browser;
using namespace std::chrono_literals;

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s URL [RUNS]\n", argv[0]);
    return 2;
  }
  const std::string url = argv[1];
  const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
  const BrowserLocation location = FindBrowser();
  if (!location.found()) {
    std::fprintf(stderr, "no browser: %s\n", location.error.message.c_str());
    return 2;
  }
  LaunchSettings launch;
  launch.browserPath = location.path;
  BrowserError error;
  auto browser = BrowserSession::Launch(launch, Clock::now() + 30s, error);
  if (!browser) {
    std::fprintf(stderr, "the browser did not start: %s\n", error.message.c_str());
    return 1;
  }
  std::vector<double> loads;
  for (int run = 0; run < runs; ++run) {
    const PageOpening opened = OpenPage(*browser, {}, Clock::now() + 20s);
    if (opened.error.failed()) {
      std::fprintf(stderr, "no page: %s\n", opened.error.message.c_str());
      return 1;
    }
    // Each load as a run's fresh profile makes it: nothing from the cache.
    browser->Call("Network.setCacheDisabled", {{"cacheDisabled", true}}, Clock::now() + 5s, opened.page.sessionId);
    const auto start = Clock::now();
    if (const BrowserError refused = NavigatePage(*browser, opened.page, url, Clock::now() + 20s); refused.failed()) {
      std::fprintf(stderr, "not loaded: %s\n", refused.message.c_str());
      return 1;
    }
    if (!browser->WaitForEvent(IsEvent("Page.loadEventFired", opened.page.sessionId), Clock::now() + 20s, &error)) {
      std::fprintf(stderr, "no load event: %s\n", error.message.c_str());
      return 1;
    }
    loads.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    ClosePage(*browser, opened.page, Clock::now() + 5s);
  }
  std::vector<double> sorted = loads;
  std::sort(sorted.begin(), sorted.end());
  std::printf("%.0f", sorted[(sorted.size() - 1) / 2]);
  for (const double load : loads) std::printf(" %.0f", load);
  std::printf("\n");
  return 0;
}
