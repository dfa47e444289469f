// The first step of a run: the main page fetched once, reported and saved.
#pragma once

#include <string>

#include "grab/run/run.h"

namespace lumivex {

struct MainPage {
  bool saved = false;  // fetched with a 2xx status and a body, and written
  std::string bytes;   // the body as saved and scanned; empty when not saved
  Text finalUrl;       // the address that answered, after redirects
  Text failure;        // why it was not saved
  Text contentType;    // the answer's Content-Type value, which may name the charset
};

// Logs "开始下载网页", the charset lines and the outcome. The body streams to
// a temporary file in `run.saveTo.pageFolder`, which replaces `run.pagePath`
// only when the page came whole, so an existing file is never replaced by an
// error page or nothing. A due cut-off abandons the fetch: the page is not
// saved.
MainPage DownloadMainPage(Run& run);

}  // namespace lumivex
