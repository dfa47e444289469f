/*
 * Carries one fetch from start to outcome. Start checks the address, creates a temporary file and
 * builds the FileBody and Transfer over it. Finish or Cancel copy the transfer's results into
 * outcome_. FinishWith then frees them, unlinks any file still held in file_ and marks the job
 * finished. A kept body's path moves from file_ to outcome_, where TakeOutcome hands it over or
 * the destructor discards it.
 */
#include "primitives/fetch/fetch_job.h"

#include <unistd.h>

#include "primitives/files/files.h"
#include "primitives/fetch/host_key.h"
#include "primitives/fetch/request_shape.h"

namespace lumivex::detail {

FetchJob::FetchJob(FetchId id, const Text& url, const Text& folder, const FetchSettings& settings,
                   std::uint64_t* received)
    : id_(id), url_(url), folder_(folder), settings_(settings), host_(HostKey(url.view())), received_(received) {}

FetchJob::~FetchJob() {
  CloseBody();
  // Empty once TakeOutcome has moved the outcome out, so a file that was handed over is left
  // alone.
  DiscardTemporaryFile(outcome_.temporaryPath);
  if (!file_.path.empty()) ::unlink(file_.path.c_str());
}

// Every early return goes through FinishWith, so a null result always means the job has finished;
// share_ is set first so the caller can return the share either way.
CURL* FetchJob::Start(CURLSH* share, WriteBudget* budget, ExchangeObserver* observer) {
  share_ = share;
  if (!IsFetchableAddress(url_.view())) {
    FinishWith(FetchError::BadUrl);
    return nullptr;
  }
  file_ = CreateTemporaryFileIn(folder_.str());
  if (!file_.file.valid()) {
    FinishWith(FetchError::CannotWrite);
    return nullptr;
  }
  body_ = std::make_unique<FileBody>(file_.file.get(), received_);
  transfer_ = std::make_unique<Transfer>(url_, settings_, *body_, budget);
  if (transfer_->Refusal() != FetchError::None) {
    FinishWith(transfer_->Refusal());
    return nullptr;
  }
  if (observer) {
    if (std::unique_ptr<ExchangeLog> log = observer->TransferStarting(url_.view())) {
      capture_ = std::make_unique<WireCapture>(transfer_->handle(), std::move(log));
    }
  }
  curl_easy_setopt(transfer_->handle(), CURLOPT_SHARE, share);
  // Lets the session map a completed easy handle back to this job through CURLINFO_PRIVATE.
  curl_easy_setopt(transfer_->handle(), CURLOPT_PRIVATE, this);
  return transfer_->handle();
}

void FetchJob::Finish(CURLcode code) {
  if (capture_) capture_->End(code);
  const TransferOutcome outcome = transfer_->Conclude(code);
  outcome_.status = outcome.status;
  outcome_.finalUrl = outcome.finalUrl;
  outcome_.contentType = outcome.contentType;
  outcome_.etag = outcome.etag;
  outcome_.lastModified = outcome.lastModified;
  outcome_.error = outcome.error;
  outcome_.size = outcome.bodyBytes;
  // A file that cannot be closed cleanly may not hold the whole body.
  if (::close(file_.file.Release()) != 0 && outcome_.error == FetchError::None) outcome_.error = FetchError::CannotWrite;
  // The transfer was built on *body_, so it is released first.
  transfer_.reset();
  body_.reset();
  // Kept only with no error and a status that IsSuccessWithContent accepts: a 404, or a close that
  // failed, leaves size 0 and the file unlinked by FinishWith.
  const bool saved = outcome_.error == FetchError::None && IsSuccessWithContent(outcome_.status);
  if (saved) {
    // Clearing the path hands the file to outcome_, so neither FinishWith nor the destructor
    // unlinks it.
    outcome_.temporaryPath = Text::FromBytesUpToZero(file_.path);
    file_.path.clear();
  } else {
    outcome_.size = 0;  // no file is kept
  }
  FinishWith(outcome_.error);
}

void FetchJob::Cancel() {
  if (finished_) return;
  if (capture_) capture_->End(CURLE_ABORTED_BY_CALLBACK, /*cancelled=*/true);
  if (transfer_) {
    const TransferOutcome outcome = transfer_->Conclude(CURLE_ABORTED_BY_CALLBACK);
    outcome_.status = outcome.status;
    outcome_.finalUrl = outcome.finalUrl;
    outcome_.contentType = outcome.contentType;
  }
  FinishWith(FetchError::Cancelled);
}

void FetchJob::FinishWith(FetchError error) {
  // A transfer that ends before libcurl ran it still tells its log so.
  if (capture_) capture_->End(CURLE_FAILED_INIT);
  CloseBody();
  if (!file_.path.empty()) {
    ::unlink(file_.path.c_str());
    file_.path.clear();
  }
  outcome_.error = error;
  finished_ = true;
}

void FetchJob::CloseBody() {
  transfer_.reset();
  capture_.reset();
  body_.reset();
  file_.file = FileDescriptor();
}

// Resetting outcome_ leaves an empty temporaryPath, so a second call gives an empty outcome and
// the destructor no longer discards the handed-over file.
FetchedFile FetchJob::TakeOutcome() {
  FetchedFile outcome = std::move(outcome_);
  outcome_ = FetchedFile();
  return outcome;
}

}  // namespace lumivex::detail
