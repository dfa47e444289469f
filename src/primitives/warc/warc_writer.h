// A WARC/1.1 file written as records come, from any number of threads.
//
// The file is written under a temporary name beside its path and renamed
// into place by Finish, so a run that dies leaves no half archive under the
// name asked for. A path ending in ".gz" gets each record as a gzip member of
// its own (readers can seek to any record). The first record is a warcinfo
// record naming the software.
#pragma once

#include <chrono>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "primitives/text/text.h"
#include "primitives/warc/record_block.h"

namespace lumivex {

// Named fields of a record's header, in the order written; Content-Length
// and the digests are added by the writer.
using WarcFields = std::vector<std::pair<std::string, std::string>>;

// "<urn:uuid:…>", random (version 4).
std::string NewWarcRecordId();
// "YYYY-MM-DDThh:mm:ssZ", UTC.
std::string WarcDate(std::chrono::system_clock::time_point when);

class WarcWriter {
 public:
  // Opens the temporary file and writes the warcinfo record; `software`
  // names the program in it.
  WarcWriter(const Text& path, const std::string& software);
  // Without a successful Finish the temporary file is removed.
  ~WarcWriter();
  WarcWriter(const WarcWriter&) = delete;
  WarcWriter& operator=(const WarcWriter&) = delete;

  // False once a record could not be written (or the file not be made).
  bool ok() const;
  // Writes one record: "WARC/1.1", `fields`, Content-Length, then the block's
  // digests unless `digests` is false (a warcinfo or metadata record), the
  // block and CRLF CRLF. A block that could not be kept whole is not written
  // and the writer is no longer ok.
  void Write(const WarcFields& fields, RecordBlock& block, bool digests = true);
  // Renames the file into place. False when a record was lost or the rename failed.
  bool Finish();

 private:
  bool WriteRecord(const std::string& head, RecordBlock& block);
  bool WriteOut(std::string_view bytes);

  mutable std::mutex mutex_;
  Text path_;
  Text temporaryPath_;
  int fd_ = -1;
  bool gzip_ = false;
  bool ok_ = true;
  bool finished_ = false;
};

}  // namespace lumivex
