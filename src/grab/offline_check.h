// The finished copy read back as a browser opening it from disk would.
#pragma once

#include "grab/run_driver.h"

namespace lumivex {

// Counts every reference in the saved page, stylesheets and framed documents
// (read as pages, srcdoc included): a local file that exists (relative to the
// file it stands in; query and fragment aside), one that is missing, a
// resource on the network, or a hyperlink (<a href>, <form action> …) whose
// address is absolute. Values that name nothing
// (fragments, data:, javascript:, mailto:) and strings of script text are not
// counted.
OfflineCheck CheckCopy(const Text& mainPagePath, const std::vector<Text>& stylesheetPaths,
                       const std::vector<Text>& framedDocumentPaths = {});

}  // namespace lumivex
