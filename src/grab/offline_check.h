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
  // Resources the copy still loads from the network, and absolute addresses
  // of hyperlinks (<a href>, <form action> …: followed by the reader, never
  // loaded with the page, so nothing the copy lacks), counted; listed as they
  // stand only when the check is asked to, since a copy may hold millions.
  std::size_t networkCount = 0;
  std::size_t linkCount = 0;
  std::vector<Text> network;
  std::vector<Text> links;
};

// Counts every reference in the saved page, stylesheets and framed documents
// (read as pages, srcdoc included): a local file that exists (relative to the
// file it stands in; query and fragment aside), one that is missing, a
// resource on the network, or a hyperlink (<a href>, <form action> …) whose
// address is absolute. Values that name nothing
// (fragments, data:, javascript:, mailto:) and strings of script text are not
// counted.
// With `listAddresses` false, network resources and hyperlinks are only counted.
OfflineCheck CheckCopy(const Text& mainPagePath, const std::vector<Text>& stylesheetPaths,
                       const std::vector<Text>& framedDocumentPaths = {}, bool listAddresses = true);

}  // namespace lumivex
