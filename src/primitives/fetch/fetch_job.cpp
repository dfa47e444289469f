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
  DiscardTemporaryFile(outcome_.temporaryPath);
  if (!file_.path.empty()) ::unlink(file_.path.c_str());
}

CURL* FetchJob::Start(CURLSH* share, WriteBudget* budget) {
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
  curl_easy_setopt(transfer_->handle(), CURLOPT_SHARE, share);
  curl_easy_setopt(transfer_->handle(), CURLOPT_PRIVATE, this);
  return transfer_->handle();
}

void FetchJob::Finish(CURLcode code) {
  const TransferOutcome outcome = transfer_->Conclude(code);
  outcome_.status = outcome.status;
  outcome_.finalUrl = outcome.finalUrl;
  outcome_.contentType = outcome.contentType;
  outcome_.error = outcome.error;
  outcome_.size = outcome.bodyBytes;
  // A file that cannot be closed cleanly may not hold the whole body.
  if (::close(file_.file.Release()) != 0 && outcome_.error == FetchError::None) outcome_.error = FetchError::CannotWrite;
  transfer_.reset();
  body_.reset();
  const bool saved = outcome_.error == FetchError::None && IsSuccessWithContent(outcome_.status);
  if (saved) {
    outcome_.temporaryPath = Text::FromBytesUpToZero(file_.path);
    file_.path.clear();
  } else {
    outcome_.size = 0;  // no file is kept
  }
  FinishWith(outcome_.error);
}

void FetchJob::Cancel() {
  if (finished_) return;
  if (transfer_) {
    const TransferOutcome outcome = transfer_->Conclude(CURLE_ABORTED_BY_CALLBACK);
    outcome_.status = outcome.status;
    outcome_.finalUrl = outcome.finalUrl;
    outcome_.contentType = outcome.contentType;
  }
  FinishWith(FetchError::Cancelled);
}

void FetchJob::FinishWith(FetchError error) {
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
  body_.reset();
  file_.file = FileDescriptor();
}

FetchedFile FetchJob::TakeOutcome() {
  FetchedFile outcome = std::move(outcome_);
  outcome_ = FetchedFile();
  return outcome;
}

}  // namespace lumivex::detail
