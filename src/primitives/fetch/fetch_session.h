// Many HTTP(S) GETs at once on libcurl's multi interface, each body streamed
// into a temporary file of its own.
//
// The session is driven by the thread that owns it: nothing runs between its
// calls, so the caller needs no locks. Requests go out in the order queued
// (Prioritise moves one to the front) as the limits allow. Every transfer has
// the request shape of FetchUrl (fetch.h); all of them share one DNS cache,
// one TLS session cache and one CA store.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "primitives/fetch/fetch.h"

namespace lumivex {

struct FetchLimits {
  int total = 8;    // transfers in flight at once; 1: one at a time
  int perHost = 6;  // of them, to one host (host and port)
};

using FetchId = std::uint64_t;

// How one queued fetch ended.
struct FetchedFile {
  // The temporary file in the folder given to Queue holding the whole body
  // (decoded when the server sent it gzip- or deflate-encoded unasked). Set
  // only when the transfer completed with a 2xx status and a body of at least
  // one byte; otherwise empty, and no file is left behind. The caller moves
  // it into place with CommitTemporaryFile or removes it with
  // DiscardTemporaryFile (files.h).
  Text temporaryPath;
  std::uint64_t size = 0;  // bytes in the file (after decoding)
  long status = 0;         // final HTTP status; 0 when no response
  Text finalUrl;           // the address that answered, after redirects
  FetchError error = FetchError::None;

  // A 2xx status with a body of at least one byte, saved in temporaryPath.
  bool Succeeded() const { return !temporaryPath.empty(); }
};

class FetchSession {
 public:
  explicit FetchSession(FetchLimits limits = {});
  ~FetchSession();  // ends every transfer; removes the files of fetches never taken
  FetchSession(const FetchSession&) = delete;
  FetchSession& operator=(const FetchSession&) = delete;

  // Queues a GET of `url`. Its body goes into a fresh temporary file created
  // in `folder` (never through a symbolic link). `settings.deadline` bounds
  // the whole fetch; `settings.maxBodyBytes` the decoded body.
  FetchId Queue(const Text& url, const Text& folder, const FetchSettings& settings);
  // Moves a queued fetch that has not started yet to the front of the queue.
  void Prioritise(FetchId id);
  // Ends a fetch, queued or in flight; it then finishes with FetchError::Cancelled.
  void Cancel(FetchId id);

  // Drives the transfers until one fetch finishes that has not been reported
  // yet, and returns its id; nullopt when none is queued or in flight. Waits
  // in curl_multi_poll: no busy loop. Fetches start only in here.
  std::optional<FetchId> WaitForNext();
  // Whether `id` has finished (it may not have been reported by WaitForNext yet).
  bool Finished(FetchId id) const;
  // The outcome of a finished fetch; hands over its file, so call it once.
  // An id that has not finished, or was taken already, gives FetchError::Other.
  FetchedFile Take(FetchId id);

  // Lets WaitForNext give up early: it then returns nullopt as soon as
  // `interrupted` answers true, asking it at least every 100 ms, and starts
  // nothing more. What is in flight stays so until cancelled.
  void SetInterruption(std::function<bool()> interrupted);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace lumivex
