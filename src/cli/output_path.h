// The main page path of -o: made absolute against the caller's folder, with
// the folders it needs created.
#pragma once

#include <string>
#include <system_error>

namespace lumivex::cli {

struct OutputPath {
  std::string mainPagePath;  // absolute; empty when `error` says why not
  std::string error;
};

// `given` names a folder when it ends in "/", is "." or "..", or is an
// existing folder: the page is then saved as index.html in it. Folders that
// are missing are created, as `mkdir -p` would.
OutputPath PrepareOutputPath(const std::string& given);
// Another file the run writes (--warc): absolute, its folders created, taken
// as a file's name whatever it ends in.
OutputPath PrepareFilePath(const std::string& given);

// The system's reason in the program's words; the rarer ones as the system
// says them.
std::string ErrorInWords(const std::error_code& error);

// The caller's current folder, absolute and without a trailing "/", in
// mainPagePath (the folder a copy without -o goes to).
OutputPath CurrentFolder();

}  // namespace lumivex::cli
