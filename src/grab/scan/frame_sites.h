// What frames name: the document a <frame> or <iframe> loads, and the
// references of the HTML an <iframe srcdoc> holds.
#pragma once

#include "grab/scan/collectors.h"

namespace lumivex {

// srcdoc documents inside srcdoc documents are read this many levels deep.
inline constexpr int kMaxSrcdocDepth = 3;

// For a <frame> or <iframe>: its src as a framed document (Pass::Frames), as
// a resource when it names a picture, movie, PDF or text file by its
// extension, or as a link only when an srcdoc takes its place; then every reference of the
// srcdoc's HTML, read as the page's collectors read a page, each site's
// spans put back where its text stands in the raw attribute.
void RecordFrameSites(const ScannedPage& page, const HtmlTag& tag, const ScanContext& scan, Sites& sites);

}  // namespace lumivex
