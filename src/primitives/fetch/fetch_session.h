// Many HTTP(S) GETs at once on libcurl's multi interface, each body streamed
// into a temporary file of its own.
//
// The session is driven by the thread that owns it: nothing runs between its
// calls, so the caller needs no locks. Requests go out in the order queued
// (Prioritise moves one to the front) as the limits allow. Every transfer has
// the request shape of FetchUrl (fetch.h); they share DNS and TLS session
// caches, a few hundred hosts to each (curl_share_pool.h), and one CA store.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "primitives/fetch/exchange_observer.h"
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
  // only when the transfer completed with a 2xx status other than 204 and
  // 205, even with an empty body; otherwise empty, and no file is left behind. The caller moves
  // it into place with CommitTemporaryFile or removes it with
  // DiscardTemporaryFile (files.h).
  Text temporaryPath;
  std::uint64_t size = 0;  // bytes in the file (after decoding)
  long status = 0;         // final HTTP status; 0 when no response
  Text finalUrl;           // the address that answered, after redirects
  Text contentType;        // that answer's Content-Type value as received; empty when none
  Text etag;               // that answer's ETag and Last-Modified values; empty when none
  Text lastModified;
  FetchError error = FetchError::None;
  // Set by a caller that answered a 304 with the body it kept from before
  // (temporaryPath then holds that body); never by the session.
  bool keptFromBefore = false;

  // A 2xx status other than 204 and 205, its body (maybe empty) saved in temporaryPath.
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

  // From now on every byte written to the session's temporary files counts
  // against `bytes`, whatever becomes of its file (taken, refused, cancelled).
  // A write that does not fit ends its transfer with TooLarge; from then on
  // no further fetch starts, each finishing with TooLarge. No limit unless set.
  void LimitWrittenBytes(std::uint64_t bytes);
  // Whether a write has not fitted the limit.
  bool WriteLimitReached() const;

  // Drives the transfers until one fetch finishes that has not been reported
  // yet, and returns its id; nullopt when none is queued or in flight. Waits
  // in curl_multi_poll: no busy loop. Fetches start only in here.
  std::optional<FetchId> WaitForNext();
  // Whether `id` has finished (it may not have been reported by WaitForNext yet).
  bool Finished(FetchId id) const;
  // The outcome of a finished fetch; hands over its file, so call it once.
  // An id that has not finished, or was taken already, gives FetchError::Other.
  FetchedFile Take(FetchId id);

  // Body bytes received by every fetch of the session so far, as kept
  // (decoded), counted as they arrive.
  std::uint64_t BytesReceived() const;
  // Called from within WaitForNext whenever BytesReceived() has grown, so
  // that the owner can show a long download as it comes. Empty: none.
  void SetProgressListener(std::function<void()> listener);
  // Lets WaitForNext give up early: it then returns nullopt as soon as
  // `interrupted` answers true, asking it at least every 100 ms, and starts
  // nothing more. What is in flight stays so until cancelled.
  void SetInterruption(std::function<bool()> interrupted);
  // Every transfer started from now on tells `observer` what it sends and
  // receives (exchange_observer.h); null: none. The observer must outlive
  // the session's transfers.
  void SetExchangeObserver(ExchangeObserver* observer);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace lumivex
