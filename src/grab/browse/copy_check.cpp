#include "grab/browse/copy_check.h"

#include <filesystem>

#include "grab/browse/page_visit.h"
#include "grab/run/status_texts.h"
#include "primitives/text/ascii.h"

namespace lumivex {
namespace {

using namespace std::chrono_literals;

// Each page's load, settling and scroll.
constexpr auto kVisitTime = 45s;

std::optional<CopyCheckFindings> Skipped(Run& run, const std::string& reason) {
  AppendStatus(*run.controls, ConcatText(status::kBrowserCheckSkipped, Text::FromBytesUpToZero(reason)));
  return std::nullopt;
}

// Opens `url`, waits for quiet as `quietSpell` says, and closes it again once
// observed. The error of a step that could not be done; a page that never
// finished loading is taken as it stood.
browser::BrowserError Observe(browser::BrowserSession& session, RunBrowser& browser, const std::string& url,
                              bool refuseNetwork, std::chrono::milliseconds quietSpell, ObservedVisit& seen) {
  const VisitSettings settings{.page = browser.PageSettings(),
                               .deadline = browser.StepDeadline(kVisitTime),
                               .quietSpell = quietSpell,
                               .refuseNetwork = refuseNetwork};
  const PageVisit visit = VisitPage(session, url, settings, seen.observation);
  seen.longestPause = visit.longestPause;
  browser::ClosePage(session, visit.page, browser.StepDeadline(5s));
  return visit.error;
}

}  // namespace

std::string FileAddress(const Text& path) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string address = "file://";
  std::error_code ignored;
  for (const char c : std::filesystem::absolute(path.str(), ignored).string()) {
    const auto byte = static_cast<unsigned char>(c);
    if (ascii::IsAlnum(c) || c == '-' || c == '.' || c == '_' || c == '~' || c == '/') {
      address += c;
    } else {
      address += '%';
      address += kHex[byte >> 4];
      address += kHex[byte & 0xF];
    }
  }
  return address;
}

std::optional<CopyCheckFindings> CheckCopyInBrowser(Run& run, RunBrowser& browser, const Text& originalAddress,
                                                    const Text& copyPath, bool sayNoBrowser) {
  browser::BrowserSession* const session = browser.Get();
  if (session == nullptr) {
    if (!sayNoBrowser && browser.error().failure == browser::BrowserFailure::NotFound) return std::nullopt;
    return Skipped(run, browser.error().message);
  }
  // The original as the runtime discovery saw it, else visited now.
  ObservedVisit original;
  if (const ObservedVisit* seen = browser.Original()) {
    original = *seen;
  } else if (const browser::BrowserError error =
                 Observe(*session, browser, originalAddress.str(), false, kQuietSpell, original);
             error.failed()) {
    return Skipped(run, error.message);
  }
  // The copy runs the original's scripts: it is done once it paused longer
  // than the original ever did.
  ObservedVisit copy;
  const std::string copyAddress = FileAddress(copyPath);
  if (const browser::BrowserError error =
          Observe(*session, browser, copyAddress, true, QuietSpellAfter(original.longestPause), copy);
      error.failed()) {
    return Skipped(run, error.message);
  }
  CopyCheckFindings findings =
      CompareWithOriginal(original.observation, copy.observation, Text::FromBytesUpToZero(copyAddress));
  AppendStatus(*run.controls, CopyCheckLine(findings));
  for (const Text& line : CopyCheckListLines(findings)) AppendStatus(*run.controls, line);
  return findings;
}

}  // namespace lumivex
