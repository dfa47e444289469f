// The documents a page's frames name, copied before the passes: fetched,
// saved as .html in the data folder and scanned by the page's collectors, so
// that their resources join the passes with the page's.
#pragma once

#include "grab/download/download_plan.h"
#include "grab/download/resource_fetches.h"
#include "grab/run/run_record.h"
#include "grab/run/run_controls.h"
#include "grab/run/run_options.h"

namespace lumivex {

// Frames inside framed documents are followed this many levels deep.
inline constexpr int kMaxFrameDepth = 3;

// Where the framed documents go and how they are linked.
struct FramedDocumentPlace {
  Text dataPath;        // the data folder, with its last "/"
  Text dataFolderName;  // its name as the page links it, with its last "/"
};

// The status line that opens the frames step.
inline constexpr const char* kFramedDocumentsHeader = "开始下载框架网页";

// Logs "开始下载框架网页"; then, level by level, fetches the http and https
// documents that the frames of `page` and of the documents already saved
// name, each address once (an address the plan knows, such as the page
// itself, is linked, not fetched), saves each under a name ending in ".html",
// reports it, and appends it with its references to `record.documents`.
// Frames of the third level's documents are not followed.
void DownloadFramedDocuments(RunControls& controls, ResourceFetches& fetches, DownloadPlan& plan,
                             const SavedDocument& page, const FramedDocumentPlace& place,
                             const RunOptions& options, RunRecord& record);

}  // namespace lumivex
