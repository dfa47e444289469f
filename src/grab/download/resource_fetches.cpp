#include "grab/download/resource_fetches.h"

#include "grab/download/download_report.h"
#include "grab/run/status_texts.h"
#include "primitives/files/files.h"

namespace lumivex {

FetchId ResourceFetches::Start(const std::string& key, const Text& url) {
  if (const auto found = started_.find(key); found != started_.end()) return found->second;
  waiting_.erase(key);
  std::vector<std::string> conditions = validators_ ? validators_->ConditionsFor(key) : std::vector<std::string>{};
  FetchId id = 0;
  if (conditions.empty()) {
    id = session_.Queue(url, folder_, settings_);
  } else {
    FetchSettings conditional = settings_;
    conditional.extraHeaders.insert(conditional.extraHeaders.end(), conditions.begin(), conditions.end());
    id = session_.Queue(url, folder_, conditional);
  }
  started_.emplace(key, id);
  return id;
}

// The session holds a job for each fetch handed to it: handing over only a
// window of them keeps a run's pending jobs bounded however much it plans.
void ResourceFetches::StartWaiting() {
  while (started_.size() < kQueuedAhead && !waitingOrder_.empty()) {
    const std::string key = std::move(waitingOrder_.front());
    waitingOrder_.pop_front();
    const auto found = waiting_.find(key);
    if (found == waiting_.end()) continue;  // awaited before its turn came
    const Text url = found->second;
    Start(key, url);
  }
}

void ResourceFetches::Request(const std::string& key, const Text& url) {
  if (!ahead_) return;
  if (started_.count(key) || !waiting_.emplace(key, url).second) return;
  waitingOrder_.push_back(key);
  StartWaiting();
}

FetchedFile ResourceFetches::Await(const std::string& key, const Text& url) {
  const FetchId id = Start(key, url);
  session_.Prioritise(id);
  while (!session_.Finished(id)) {
    if (!session_.WaitForNext()) break;
  }
  started_.erase(key);
  StartWaiting();
  // An interrupted wait abandons the fetch rather than leave it in flight.
  if (!session_.Finished(id)) session_.Cancel(id);
  return TakeOutcome(key, id);
}

// A "not modified" answer to a conditional request stands for the earlier
// copy's file, which is then handed over as if it had come again.
FetchedFile ResourceFetches::TakeOutcome(const std::string& key, FetchId id) {
  FetchedFile fetched = session_.Take(id);
  if (validators_ && fetched.error == FetchError::None && fetched.status == 304) {
    validators_->KeepEarlier(key, folder_, fetched);
  }
  return fetched;
}

FetchedFile ResourceFetches::TakeIfFinished(const std::string& key) {
  const auto found = started_.find(key);
  if (found == started_.end()) {
    FetchedFile never;
    never.error = FetchError::Cancelled;
    return never;
  }
  const FetchId id = found->second;
  started_.erase(found);
  if (!session_.Finished(id)) session_.Cancel(id);
  return TakeOutcome(key, id);
}

void ResourceFetches::CancelUnfinished() {
  for (const auto& [key, id] : started_) session_.Cancel(id);
  waitingOrder_.clear();
  waiting_.clear();
}

void ResourceFetches::CancelAll() {
  for (const auto& [key, id] : started_) {
    session_.Cancel(id);
    DiscardTemporaryFile(session_.Take(id).temporaryPath);
  }
  started_.clear();
  waitingOrder_.clear();
  waiting_.clear();
}

Text KeepFetchedFile(const FetchedFile& fetched, Text reason, const Text& path) {
  if (reason.empty() && !CommitTemporaryFile(fetched.temporaryPath, path)) reason = status::kCannotWrite;
  if (!reason.empty() && !fetched.temporaryPath.empty()) DiscardTemporaryFile(fetched.temporaryPath);
  return reason;
}

}  // namespace lumivex
