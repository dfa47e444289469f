// The files a batch of runs shares: one local name per address across every
// page of the batch, and one fetch per address.
//
// Each page's run still builds its copy in its own staging folder and commits
// it as a single run does; only the data folder's name ("data/") is common,
// and the commit merges the staged files into it rather than replacing it.
// The first run to hand an address to its fetch session claims it; its body,
// as fetched, is kept in the batch's hold folder, and every run that needs the
// address (the claimer too) gets a copy of that body in its own staging data
// folder, which it keeps, reads and rewrites there as usual. A run
// waiting for an address another run claimed keeps driving its own session,
// so no two runs wait on each other. A fetch that was cancelled gives its
// claim back, and the next run to ask claims it anew.
//
// The batch's transfers are bounded as one run's are: a run hands a fetch to
// its session only with a slot (TakeSlot), at most `limits.total` in the
// batch and `limits.perHost` to one host, and gives it back when it takes the
// outcome. A run without a slot keeps driving what it has in flight.
//
// Thread-safe: one object serves every run of the batch at once. Its memory
// grows with the distinct addresses and hosts of the batch, and naming stays
// linear.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

#include "grab/names/local_names.h"
#include "primitives/fetch/fetch_session.h"

namespace lumivex {

class SharedFiles {
 public:
  // `holdFolder`: a folder of the batch's own, on the file system of the
  // copies (a body is renamed into it); it must exist. `limits`: the
  // transfers of the whole batch, in all and to one host.
  SharedFiles(Text holdFolder, FetchLimits limits);
  SharedFiles(const SharedFiles&) = delete;
  SharedFiles& operator=(const SharedFiles&) = delete;

  // The data folder every page of the batch links to, beside the pages.
  static constexpr const char* kDataFolderName = "data/";

  // The one local name of the address with `key` in the batch (see
  // LocalNames; names are tagged with a hash of the key, so that they do not
  // depend on which other addresses the batch holds). The reference stays
  // valid for the object's life.
  const Text& NameFor(const std::string& key, const Text& urlForName, NameKind kind, CodePage charset,
                      std::string_view ending = {});

  // True when the caller is the first to fetch `key` and must fetch it and
  // then Publish its outcome; false when another run has it in hand or done.
  bool Claim(const std::string& key);

  // Hands over the outcome of a claimed fetch: a body is moved into the hold
  // folder. A cancelled fetch gives its claim back. Returns the outcome for
  // the caller, as Take gives it.
  FetchedFile Publish(const std::string& key, FetchedFile fetched, const Text& folder);

  enum class State { pending, done, released };
  // The outcome of `key` when it is done: its body as a fresh temporary file
  // in `folder` (a copy), to keep or discard as a fetched
  // file is. `released` when no run holds the address any longer (its fetch
  // was cancelled, or nobody claimed it): the caller may Claim it.
  State Take(const std::string& key, const Text& folder, FetchedFile& outcome);

  // A transfer to `host` ("host:port") may start: false when the batch has
  // its limit in flight, in all or to that host.
  bool TakeSlot(const std::string& host);
  void GiveSlot(const std::string& host);

  // A count that grows with every fetch published or released, and every slot given back.
  std::uint64_t Changes() const;
  // Waits until Changes() is past `seen`, at most `most`.
  void WaitForChange(std::uint64_t seen, std::chrono::milliseconds most);

  // Distinct bodies kept and their bytes, for the batch's summary.
  std::uint64_t FilesKept() const;
  std::uint64_t BytesKept() const;

 private:
  struct Entry {
    bool done = false;
    FetchedFile outcome;  // temporaryPath: the body in the hold folder
  };

  Text holdFolder_;
  FetchLimits limits_;
  mutable std::mutex mutex_;
  int inFlight_ = 0;
  std::unordered_map<std::string, int> inFlightTo_;  // hosts with a transfer in flight
  std::condition_variable changed_;
  std::uint64_t changes_ = 0;
  LocalNames names_{/*tagged=*/true};
  std::unordered_map<std::string, Entry> entries_;
  std::uint64_t nextHeld_ = 0;
  std::uint64_t filesKept_ = 0;
  std::uint64_t bytesKept_ = 0;
};

}  // namespace lumivex
