// What a copy remembers of the answers it was made from, so that a later run
// into the same path can ask whether they changed.
//
// Every run writes, into its data folder, lumivex-validators.txt: the page's
// address, then one line per saved file that its server gave an ETag or a
// Last-Modified for. The stylesheets, framed documents and modules a copy
// rewrites are then no longer the bytes a "not modified" answer stands for:
// each is kept as fetched in the data folder's .lumivex-as-fetched/ too (a
// hard link made when it is saved, which the rewrite, a rename over the
// name, leaves to the fetched bytes; for files kept as they came the link is
// removed again). An update run reads the earlier copy's file, sends
// If-None-Match and If-Modified-Since for those addresses, and on a 304
// copies the earlier file as fetched into the new copy, where it is read,
// planned from and rewritten as if it had come again.
//
// The file is read as untrusted input: a line that does not parse, and a
// local name that is not a plain file name of the data folder, are skipped.
#pragma once

#include <cstddef>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "primitives/fetch/fetch_session.h"

namespace lumivex {

inline constexpr const char* kValidatorsFileName = "lumivex-validators.txt";
inline constexpr const char* kAsFetchedFolder = ".lumivex-as-fetched/";

struct StoredAnswer {
  Text address;
  Text localName;  // the file's name in the data folder
  Text etag;
  Text lastModified;
  Text contentType;
};

class CopyValidators {
 public:
  // What the earlier copy whose data folder is `earlierDataPath` stored, when
  // it was made of `pageAddress`; nothing otherwise (another page's copy, no
  // copy, no file).
  void ReadEarlier(const Text& earlierDataPath, const Text& pageAddress);
  bool HasEarlier() const { return !earlier_.empty(); }

  // The request lines that ask whether the file of `key` (an AddressKey)
  // changed since the earlier copy; none when it stored nothing for it.
  std::vector<std::string> ConditionsFor(const std::string& key) const;
  // After an answer "not modified" to such a request: the earlier file is
  // copied into a fresh temporary file in `folder` and `fetched` carries it
  // (keptFromBefore). False when there is no earlier file to keep.
  bool KeepEarlier(const std::string& key, const Text& folder, FetchedFile& fetched);

  // A file of this run saved as `path` (in the data folder `dataPath`) from
  // the answer `fetched` to `address`; one with validators is linked into
  // the as-fetched folder until Write knows whether it was rewritten.
  void RecordSaved(const Text& address, const FetchedFile& fetched, const Text& dataPath, const Text& path);
  // Files kept from the earlier copy so far.
  std::size_t unchanged() const { return unchanged_; }
  // This run stores no validators and keeps nothing as fetched: a page of a
  // batch, whose data folder is the batch's and is merged into file by file.
  void StoreNone() { storing_ = false; }

  // Writes this run's validators into `dataPath` (renamed into place). The
  // files at `rewritten` keep their as-fetched link (one without it is left
  // out); the others lose it. Writes nothing, and is done, when no file had
  // a validator. False when the file could not be written.
  bool Write(const Text& dataPath, const Text& pageAddress, const std::unordered_set<std::string>& rewritten) const;

 private:
  std::unordered_map<std::string, StoredAnswer> earlier_;  // by AddressKey
  Text earlierDataPath_;
  std::vector<std::pair<std::string, StoredAnswer>> saved_;  // path → answer, in the order saved
  std::size_t unchanged_ = 0;
  bool storing_ = true;
};

// The lines of a validators file for `pageAddress` and `answers`, and back;
// ReadValidatorsText skips what does not parse or names no plain file name.
std::string ValidatorsText(const Text& pageAddress, const std::vector<StoredAnswer>& answers);
std::vector<StoredAnswer> ReadValidatorsText(std::string_view text, const Text& pageAddress);

}  // namespace lumivex
