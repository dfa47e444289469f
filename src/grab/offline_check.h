// The finished copy read back as a browser opening it from disk would.
#pragma once

#include <vector>

#include "primitives/text/text.h"

namespace lumivex {

// The finished copy read back: every reference in the saved page and
// stylesheets is a local file that exists, one that is missing, or an address
// on the network.
struct OfflineCheck {
  int local = 0;
  std::vector<Text> missing;  // the links as they stand in the copy
  std::vector<Text> network;  // resources the copy still loads from the network, as they stand
  // Absolute addresses of hyperlinks (<a href>, <form action> …): followed
  // by the reader, never loaded with the page, so nothing the copy lacks.
  std::vector<Text> links;
};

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
