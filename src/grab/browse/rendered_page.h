// The rendered copy: the page saved as the browser shows it once its scripts
// ran and it was scrolled through, for pages whose code cannot run from a
// file (a client router drawing from the address, content fetched by code).
#pragma once

#include "grab/browse/run_browser.h"
#include "grab/download/main_page.h"

namespace lumivex {

// Opens the saved page's address in the run's browser, lets it settle, and
// takes the serialised document in place of the fetched bytes: written over
// the staged page, as UTF-8, at the address the document stands at now.
// The usual passes then read and rewrite it. Logs "保存的是浏览器显示的网页
// （已运行脚本）"; when the browser cannot give the document, the fetched
// page stays and the line says why. True when the page is the rendered one.
bool UseRenderedPage(Run& run, RunBrowser& browser, MainPage& page);

}  // namespace lumivex
