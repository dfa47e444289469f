// One fetch of a session, from its queueing to its outcome: the temporary
// file its body streams into and the transfer that fills it.
#pragma once

#include <curl/curl.h>

#include <memory>
#include <string>

#include "primitives/fetch/body_sink.h"
#include "primitives/fetch/exchange_observer.h"
#include "primitives/fetch/fetch_session.h"
#include "primitives/files/temporary_file.h"
#include "primitives/fetch/transfer.h"
#include "primitives/fetch/wire_capture.h"

namespace lumivex::detail {

class FetchJob {
 public:
  // `received`, when given, counts every body byte this job keeps.
  FetchJob(FetchId id, const Text& url, const Text& folder, const FetchSettings& settings,
           std::uint64_t* received = nullptr);
  ~FetchJob();  // a file never taken is removed
  FetchJob(const FetchJob&) = delete;
  FetchJob& operator=(const FetchJob&) = delete;

  FetchId id() const { return id_; }
  const std::string& host() const { return host_; }
  bool Finished() const { return finished_; }

  // Creates the temporary file and the transfer, which uses `share` and
  // whose body draws on `budget` (when given) and whose bytes on the wire go
  // to `observer` (when given). Null when the fetch cannot start (no http(s)
  // address, no file): it has then finished already.
  CURL* Start(CURLSH* share, WriteBudget* budget = nullptr, ExchangeObserver* observer = nullptr);
  // The share given to Start (null before it), to be returned once finished.
  CURLSH* share() const { return share_; }
  // The transfer has ended with `code` (detached from the multi handle).
  void Finish(CURLcode code);
  // Ends the fetch as cancelled, whatever it was doing (detached from the multi handle).
  void Cancel();
  // Ends a fetch that could not be started.
  void Fail(FetchError error) { FinishWith(error); }
  // The transfer's handle while it runs, else null.
  CURL* Handle() const { return transfer_ ? transfer_->handle() : nullptr; }
  // Hands the outcome over; the file becomes the caller's.
  FetchedFile TakeOutcome();

 private:
  void FinishWith(FetchError error);
  void CloseBody();

  FetchId id_;
  Text url_;
  Text folder_;
  FetchSettings settings_;
  std::string host_;
  TemporaryFile file_;
  std::unique_ptr<FileBody> body_;
  std::unique_ptr<WireCapture> capture_;  // declared before transfer_: it outlives the handle
  std::unique_ptr<Transfer> transfer_;
  FetchedFile outcome_;
  bool finished_ = false;
  std::uint64_t* received_ = nullptr;
  CURLSH* share_ = nullptr;
};

}  // namespace lumivex::detail
