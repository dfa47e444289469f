// The download passes: every resource the page names, fetched once per
// address, saved flat in the data folder and reported in the order of the
// passes, whatever order the fetches finish in.
#pragma once

#include "grab/run/run.h"
#include "grab/run/runtime_record.h"

namespace lumivex {

// Creates the data folder (a path that is a symbolic link or a file is
// refused with one status line, nothing is fetched and each resource is
// reported failed), copies the framed documents (DownloadFramedDocuments),
// plans the passes from the references of `page` and of those documents, runs
// the passes — stylesheets with their imports, scripts, images, page
// backgrounds, Flash movies, other resources — and then the backgrounds of
// the saved stylesheets. Past the run's byte budget or its bound on recorded
// references nothing more is fetched and the rest is reported failed. Fills
// `run.record`; the files go to `run.saveTo`.
// Once the run's cut-off is due for a stop or the run's time, nothing more is
// fetched; what had come whole is kept, and the rest counts as failed, logged
// in one line.
// With `discover` (the run consults a browser), what it answers after the
// passes is fetched in one more pass, "开始下载运行时资源", as the others are.
void DownloadResources(Run& run, const SavedDocument& page, const RuntimeDiscovery& discover = {});

}  // namespace lumivex
