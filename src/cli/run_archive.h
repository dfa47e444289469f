// The WARC archive that --warc asks for, shared by a single run and a batch:
// made before the first transfer, written under a temporary name beside its
// path, and renamed into place when the work is over.
#pragma once

#include <optional>
#include <string>

#include "primitives/warc/warc_exchanges.h"
#include "primitives/warc/warc_writer.h"

namespace lumivex::cli {

class RunArchive {
 public:
  // Opens the archive at `path` (relative to the caller's folder; its folders
  // made as -o's are); nothing when no path is given. The error, or "".
  std::string Open(const std::optional<std::string>& path);
  // What the runs tell every exchange to; null when no archive was asked for.
  ExchangeObserver* exchanges() { return exchanges_ ? &*exchanges_ : nullptr; }
  // Puts the archive in place. False (with the line said on standard error)
  // when it could not be written: a file of the work that is missing.
  bool Finish();

 private:
  std::string path_;
  std::optional<WarcWriter> writer_;
  std::optional<WarcExchanges> exchanges_;
};

}  // namespace lumivex::cli
