// The main page path of -o: made absolute against the caller's folder, with
// the folders it needs created.
#pragma once

#include <string>

namespace lumivex::cli {

struct OutputPath {
  std::string mainPagePath;  // absolute; empty when `error` says why not
  std::string error;
};

// `given` names a folder when it ends in "/", is "." or "..", or is an
// existing folder: the page is then saved as index.html in it. Folders that
// are missing are created, as `mkdir -p` would.
OutputPath PrepareOutputPath(const std::string& given);

// The caller's current folder, absolute and without a trailing "/", in
// mainPagePath (the folder a copy without -o goes to).
OutputPath CurrentFolder();

}  // namespace lumivex::cli
