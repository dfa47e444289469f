// The page's document written out by the browser once its scripts ran
// (page_serialiser.js, compiled in as a string): what a rendered copy saves.
#pragma once

#include <string>
#include <string_view>

#include "primitives/browser/browser_page.h"
#include "primitives/browser/browser_session.h"

namespace lumivex {

// The serialiser: an expression whose value is {html, url}.
std::string_view PageSerialiserScript();

struct SerialisedPage {
  std::string html;  // UTF-8, declared so in its head
  std::string url;   // where the document stands now, against which its links read
  browser::BrowserError error;
};

// Runs the serialiser in `page`.
SerialisedPage SerialisePage(browser::BrowserSession& browser, const browser::BrowserPage& page,
                             browser::Deadline deadline);

}  // namespace lumivex
