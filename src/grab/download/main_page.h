// The first step of a run: the main page fetched once, reported and saved.
#pragma once

#include "grab/run_controls.h"
#include "grab/run_options.h"

namespace lumivex {

struct MainPage {
  bool saved = false;  // fetched with a 2xx status and written
  Text text;           // the body as scanned by the later steps; empty when not fetched
  Text finalUrl;       // the address that answered, after redirects
};

// Logs "开始下载网页", the charset lines and the outcome, and writes the body
// to `mainPagePath` only when it was fetched with a 2xx status, so that an
// existing file is never replaced by an error page or nothing.
MainPage DownloadMainPage(RunControls& controls, const Text& pageAddress, const Text& mainPagePath,
                          const RunOptions& options);

}  // namespace lumivex
