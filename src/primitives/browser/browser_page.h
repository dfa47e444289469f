// A page (tab) of the browser, attached in flat mode: its commands and events
// carry its sessionId on the one pipe.
#pragma once

#include <string>
#include <vector>

#include "primitives/browser/browser_session.h"

namespace lumivex::browser {

struct PageSettings {
  std::string userAgent;                  // empty: the browser's own
  std::vector<std::string> extraHeaders;  // each "Name: value", sent with every request of the page
  bool acceptAnyCertificate = false;      // any certificate is taken (only when the run does so)
  int width = 800;
  int height = 600;
};

struct BrowserPage {
  std::string targetId;
  std::string sessionId;
};

struct PageOpening {
  BrowserPage page;
  BrowserError error;
};

// Opens a blank page (one nobody is attached to: the one the browser started
// with, or a spare; else a new one), brings it in front and attaches to it,
// with the Page, Network and Runtime events on, service workers bypassed (a
// page's worker would answer from its own cache and hide requests) and the
// settings applied.
PageOpening OpenPage(BrowserSession& browser, const PageSettings& settings, Deadline deadline);

// Has the browser open one more blank page, unattached, for a later
// OpenPage to take: its renderer starts meanwhile (a fifth of a second or
// more that a page opened only when needed would wait for).
BrowserError OpenSparePage(BrowserSession& browser, Deadline deadline);

// Starts loading `url`; returns once the browser took the navigation (an
// address it cannot load is Refused with the browser's reason). Waiting for
// the load is the caller's: Page.loadEventFired, Network events.
BrowserError NavigatePage(BrowserSession& browser, const BrowserPage& page, const std::string& url,
                          Deadline deadline);

// Runs `expression` in the page's main frame, awaiting a promise it gives,
// and answers its value (JSON) in `result["value"]`. A thrown exception is Refused
// with its text.
Answer EvaluateInPage(BrowserSession& browser, const BrowserPage& page, const std::string& expression,
                      Deadline deadline);

BrowserError ClosePage(BrowserSession& browser, const BrowserPage& page, Deadline deadline);

// The "Name: value" lines as the object Network.setExtraHTTPHeaders takes.
Json HeaderObject(const std::vector<std::string>& lines);

}  // namespace lumivex::browser
