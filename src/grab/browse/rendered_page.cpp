#include "grab/browse/rendered_page.h"

#include "grab/browse/page_serialiser.h"
#include "grab/browse/page_visit.h"
#include "grab/run/status_texts.h"
#include "primitives/files/files.h"
#include "primitives/text/ascii.h"

namespace lumivex {
namespace {

using namespace std::chrono_literals;

// Loading, settling and scrolling the page; then writing its document out.
constexpr auto kRenderTime = 60s;
constexpr auto kSerialiseTime = 20s;

bool KeepFetchedPage(Run& run, const std::string& reason) {
  AppendStatus(*run.controls, ConcatText(status::kRenderedCopyFailed, Text::FromBytesUpToZero(reason)));
  return false;
}

}  // namespace

bool UseRenderedPage(Run& run, RunBrowser& browser, MainPage& page) {
  browser::BrowserSession* const session = browser.Get();
  if (session == nullptr) return KeepFetchedPage(run, browser.error().message);
  const std::string address = (page.finalUrl.Length() > 0 ? page.finalUrl : run.pageAddress).str();
  PageObservation unused;
  VisitSettings settings{.page = browser.PageSettings(), .deadline = browser.StepDeadline(kRenderTime)};
  const PageVisit visit = VisitPage(*session, address, settings, unused);
  SerialisedPage serialised;
  if (!visit.error.failed()) serialised = SerialisePage(*session, visit.page, browser.StepDeadline(kSerialiseTime));
  browser::ClosePage(*session, visit.page, browser.StepDeadline(5s));
  if (visit.error.failed()) return KeepFetchedPage(run, visit.error.message);
  if (serialised.error.failed()) return KeepFetchedPage(run, serialised.error.message);
  if (serialised.html.size() > run.options.fetch.maxBodyBytes) return KeepFetchedPage(run, status::kTooMuchData);
  if (!WriteWholeFile(run.pagePath, Bytes(serialised.html))) return KeepFetchedPage(run, status::kCannotWrite);
  page.bytes = std::move(serialised.html);
  // A document that moved to an address of its own (a router's) reads its
  // links against it; one that left the web (about:blank) against the fetched one.
  if (ascii::StartsWithIgnoringCase(serialised.url, "http:") || ascii::StartsWithIgnoringCase(serialised.url, "https:")) {
    page.finalUrl = Text::FromBytesUpToZero(serialised.url);
  }
  page.contentType = "text/html; charset=utf-8";
  AppendStatus(*run.controls, status::kRenderedCopy);
  return true;
}

}  // namespace lumivex
