// The documents a page's frames name, copied before the passes: fetched,
// saved as .html in the data folder and scanned by the page's collectors, so
// that their resources join the passes with the page's. A frame whose answer
// is not HTML (a script, JSON, text) is saved as a file of its own type.
#pragma once

#include "grab/download/download_plan.h"
#include "grab/download/resource_fetches.h"
#include "grab/run/run.h"

namespace lumivex {

// Frames inside framed documents are followed this many levels deep.
inline constexpr int kMaxFrameDepth = 3;

// Logs "开始下载框架网页"; then, level by level, fetches the http and https
// documents that the frames of `page` and of the documents already saved
// name, each address once (an address the plan knows, such as the page
// itself, is linked, not fetched), saves each HTML answer under a name ending
// in ".html" and records it (RunRecord::RecordFramedDocumentSaved, without
// its references, which FramedDocumentSites reads again where they are
// needed), saves any other answer under its type's extension
// (answer_type.h), and reports each.
// They are saved in the run's data folder. Frames of the third level's
// documents are not followed.
void DownloadFramedDocuments(Run& run, ResourceFetches& fetches, DownloadPlan& plan, const SavedDocument& page);

}  // namespace lumivex
