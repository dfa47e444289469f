// --log FILE: the whole status log written to a file as the run goes, in
// UTF-8 with the log's own line ends (CR LF), whatever --quiet shows.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include "primitives/text/text.h"

namespace lumivex::cli {

class StatusLogFile {
 public:
  // Opens `path` for writing, emptied; the file is made now, so that an
  // unwritable place is known before the run starts.
  static StatusLogFile Open(const std::string& path);

  // False when the file could not be opened; error() says why.
  bool IsOpen() const { return file_ != nullptr; }
  const std::string& error() const { return error_; }

  // Writes `piece` as it was appended to the log and flushes it, so that the
  // file follows the run even when the program is killed.
  void Append(const Text& piece);

 private:
  struct Closer {
    void operator()(std::FILE* file) const { std::fclose(file); }
  };
  std::unique_ptr<std::FILE, Closer> file_;
  std::string error_;
};

}  // namespace lumivex::cli
