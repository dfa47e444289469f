// The first step of a run: the main page fetched once, reported and saved.
#pragma once

#include <string>

#include "grab/run/run_cut_off.h"
#include "grab/run/job_state.h"
#include "grab/run/run_controls.h"
#include "grab/run/run_options.h"
#include "primitives/fetch/fetch_session.h"

namespace lumivex {

struct MainPage {
  bool saved = false;  // fetched with a 2xx status and a body, and written
  std::string bytes;   // the body as saved and scanned; empty when not saved
  Text finalUrl;       // the address that answered, after redirects
  Text failure;        // why it was not saved
};

// Logs "开始下载网页", the charset lines and the outcome. The body streams to
// a temporary file beside `mainPagePath`, which replaces the path only when
// the page came whole, so an existing file is never replaced by an error page
// or nothing. A due `cutOff` abandons the fetch: the page is not saved.
MainPage DownloadMainPage(RunControls& controls, FetchSession& session, const Text& pageAddress,
                          const Text& mainPagePath, const SaveLocations& locations,
                          const RunOptions& options, RunCutOff* cutOff = nullptr);

}  // namespace lumivex
