// The fetches of one run, one per address, started ahead of the order in
// which their outcomes are reported.
#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "grab/run/copy_validators.h"
#include "grab/run/shared_files.h"
#include "primitives/fetch/fetch_session.h"

namespace lumivex {

class ResourceFetches {
 public:
  // `ahead`: whether fetches may start before they are awaited (false for a
  // run that fetches one at a time, so the wire sees the log's order).
  // `shared`: the batch this run belongs to (null: none). An address another
  // run of the batch claimed is not fetched here but taken from it once
  // done; while it is not, this run's own fetches keep going, and waiting
  // ends when `interrupted` answers true.
  // `validators`, when given, make each fetch of an address the earlier copy
  // stored validators for a conditional one; its "not modified" answer then
  // comes with the earlier file (FetchedFile::keptFromBefore).
  ResourceFetches(FetchSession& session, const Text& folder, const FetchSettings& settings, bool ahead,
                  CopyValidators* validators = nullptr, SharedFiles* shared = nullptr,
                  std::function<bool()> interrupted = {})
      : session_(session),
        folder_(folder),
        settings_(settings),
        ahead_(ahead),
        validators_(validators),
        shared_(shared),
        interrupted_(std::move(interrupted)) {}
  // In a batch: hands over what finished and gives back the claims of the
  // rest, so that no other run waits for them.
  ~ResourceFetches();
  ResourceFetches(const ResourceFetches&) = delete;
  ResourceFetches& operator=(const ResourceFetches&) = delete;

  // Lets the fetch of `key` start as soon as the limits allow. At most
  // kQueuedAhead requested fetches are handed to the session at a time; the
  // others wait here as an address and a key, in the order requested.
  void Request(const std::string& key, const Text& url);
  // Drives the transfers until the fetch of `key` has finished and hands over
  // its outcome (a fetch not handed to the session yet is started first,
  // ahead of the rest).
  FetchedFile Await(const std::string& key, const Text& url);
  // Ends every fetch not yet awaited; the files of those already finished
  // are removed.
  void CancelAll();
  // Whether the session's write budget is spent.
  bool OverBudget() const { return session_.WriteLimitReached(); }

  static constexpr std::size_t kQueuedAhead = 128;
  // Ends every fetch not finished yet and drops those not handed to the
  // session; the finished ones stay for TakeIfFinished.
  void CancelUnfinished();
  // After a cut-off: the outcome of the fetch of `key` when it finished before
  // (a whole body is kept), else a cancelled one. Starts and waits for nothing.
  FetchedFile TakeIfFinished(const std::string& key);

 private:
  // Hands the fetch of `key` to the session, unless another run of the batch
  // has claimed it (it is then borrowed) or the batch has no slot for it (it
  // then waits, claimed, in `unslotted_`).
  void Start(const std::string& key, const Text& url);
  // A claimed fetch handed to the session once the batch gives it a slot.
  bool StartClaimed(const std::string& key, const Text& url);
  void StartUnslotted();
  void StartWaiting();
  // Takes a fetch of ours out of the session; in a batch its outcome is
  // handed to the batch first.
  FetchedFile TakeOwn(const std::string& key);
  FetchId Queue(const std::string& key, const Text& url);
  FetchedFile TakeOutcome(const std::string& key, FetchId id);
  FetchedFile AwaitShared(const std::string& key, const Text& url);
  // A fetch of ours that WaitForNext reported, handed to the batch at once,
  // so that another run waiting for it goes on.
  void PublishFinished(FetchId id);
  void GiveBackEveryClaim();

  FetchSession& session_;
  Text folder_;
  FetchSettings settings_;
  bool ahead_;
  CopyValidators* validators_;
  SharedFiles* shared_;
  std::function<bool()> interrupted_;
  struct Owned {
    std::string key;
    std::string host;  // whose slot it holds
  };
  std::unordered_set<std::string> borrowed_;           // claimed by another run of the batch
  std::unordered_map<FetchId, Owned> keyOf_;           // in a batch: our fetches in the session
  std::unordered_map<std::string, Text> unslotted_;    // in a batch: claimed, waiting for a slot
  std::deque<std::string> unslottedOrder_;
  std::unordered_map<std::string, FetchId> started_;  // handed to the session, not awaited yet
  std::deque<std::string> waitingOrder_;              // requested, in order; awaited ones skipped
  std::unordered_map<std::string, Text> waiting_;     // requested and not handed over: key → address
};

// Moves the body of `fetched` to `path` unless `reason` already says why it
// is not kept; returns why it was not kept (empty: it was). A body not kept
// has its temporary file removed.
Text KeepFetchedFile(const FetchedFile& fetched, Text reason, const Text& path);

}  // namespace lumivex
