#include "grab/download/resource_fetches.h"

#include <chrono>
#include <vector>

#include "grab/download/download_report.h"
#include "grab/run/status_texts.h"
#include "primitives/fetch/host_key.h"
#include "primitives/files/files.h"

namespace lumivex {

namespace {

// How long a run waiting for another run's fetch sleeps when it has nothing
// of its own in flight, before it looks again (a publish wakes it sooner).
constexpr std::chrono::milliseconds kSharedWaitStep{50};

FetchedFile Cancelled() {
  FetchedFile never;
  never.error = FetchError::Cancelled;
  return never;
}

}  // namespace

ResourceFetches::~ResourceFetches() {
  if (shared_) GiveBackEveryClaim();
}

void ResourceFetches::Start(const std::string& key, const Text& url) {
  if (started_.count(key) || borrowed_.count(key) || unslotted_.count(key)) return;
  waiting_.erase(key);
  if (!shared_) {
    started_.emplace(key, Queue(key, url));
    return;
  }
  if (!shared_->Claim(key)) {
    borrowed_.insert(key);
    return;
  }
  if (StartClaimed(key, url)) return;
  unslotted_.emplace(key, url);
  unslottedOrder_.push_back(key);
}

// An address the earlier copy stored validators for is asked for
// conditionally.
FetchId ResourceFetches::Queue(const std::string& key, const Text& url) {
  const std::vector<std::string> conditions =
      validators_ ? validators_->ConditionsFor(key) : std::vector<std::string>{};
  if (conditions.empty()) return session_.Queue(url, folder_, settings_);
  FetchSettings conditional = settings_;
  conditional.extraHeaders.insert(conditional.extraHeaders.end(), conditions.begin(), conditions.end());
  return session_.Queue(url, folder_, conditional);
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

bool ResourceFetches::StartClaimed(const std::string& key, const Text& url) {
  std::string host = detail::HostKey(url.view());
  if (!shared_->TakeSlot(host)) return false;
  const FetchId id = Queue(key, url);
  started_.emplace(key, id);
  keyOf_.emplace(id, Owned{key, std::move(host)});
  return true;
}

// Those waiting for a slot start first, in the order they were claimed; one
// whose host is full lets the others by.
void ResourceFetches::StartUnslotted() {
  const std::size_t waiting = unslottedOrder_.size();
  for (std::size_t i = 0; i < waiting; ++i) {
    std::string key = std::move(unslottedOrder_.front());
    unslottedOrder_.pop_front();
    const auto found = unslotted_.find(key);
    if (found == unslotted_.end()) continue;  // started or given back already
    if (StartClaimed(key, found->second)) {
      unslotted_.erase(found);
    } else {
      unslottedOrder_.push_back(std::move(key));
    }
  }
}

FetchedFile ResourceFetches::TakeOwn(const std::string& key) {
  const FetchId id = started_.at(key);
  started_.erase(key);
  FetchedFile fetched = TakeOutcome(key, id);
  if (!shared_) {
    StartWaiting();
    return fetched;
  }
  const auto owned = keyOf_.find(id);
  shared_->GiveSlot(owned->second.host);
  keyOf_.erase(owned);
  StartUnslotted();
  StartWaiting();
  return shared_->Publish(key, std::move(fetched), folder_);
}

void ResourceFetches::PublishFinished(FetchId id) {
  const auto found = keyOf_.find(id);
  if (found == keyOf_.end()) return;
  const std::string key = found->second.key;
  // Its outcome stays with the batch; this run takes it again when it awaits it.
  DiscardTemporaryFile(TakeOwn(key).temporaryPath);
}

void ResourceFetches::GiveBackEveryClaim() {
  // Those without a slot first, so that none starts when a slot is given back.
  for (const auto& [key, url] : unslotted_) shared_->Publish(key, Cancelled(), folder_);
  unslotted_.clear();
  unslottedOrder_.clear();
  std::vector<std::string> keys;
  for (const auto& [key, id] : started_) keys.push_back(key);
  for (const std::string& key : keys) {
    session_.Cancel(started_.at(key));  // one that finished keeps its outcome
    DiscardTemporaryFile(TakeOwn(key).temporaryPath);
  }
}

FetchedFile ResourceFetches::AwaitShared(const std::string& key, const Text& url) {
  for (;;) {
    Start(key, url);
    if (const auto own = started_.find(key); own != started_.end()) {
      const FetchId id = own->second;
      session_.Prioritise(id);
      while (!session_.Finished(id)) {
        const std::optional<FetchId> next = session_.WaitForNext();
        if (!next) break;
        if (*next != id) PublishFinished(*next);
      }
      // An interrupted wait abandons the fetch rather than leave it in flight.
      if (!session_.Finished(id)) session_.Cancel(id);
      return TakeOwn(key);
    }
    const std::uint64_t seen = shared_->Changes();
    if (const auto unslotted = unslotted_.find(key); unslotted != unslotted_.end()) {
      // Ours, waiting for a slot of the batch.
      if (StartClaimed(key, unslotted->second)) {
        unslotted_.erase(unslotted);
        continue;
      }
    } else {
      FetchedFile outcome;
      const SharedFiles::State state = shared_->Take(key, folder_, outcome);
      if (state != SharedFiles::State::pending) {
        borrowed_.erase(key);
        if (state == SharedFiles::State::done) return outcome;
        continue;  // given back: this run fetches it itself
      }
    }
    if (interrupted_ && interrupted_()) return Cancelled();
    // Our own fetches go on meanwhile; with none, wait for the batch.
    std::optional<FetchId> next;
    if (!started_.empty()) next = session_.WaitForNext();
    if (next) {
      PublishFinished(*next);
    } else {
      shared_->WaitForChange(seen, kSharedWaitStep);
    }
  }
}

// The session holds a job for each fetch handed to it: handing over only a
// window of them keeps a run's pending jobs bounded however much it plans.
void ResourceFetches::StartWaiting() {
  while (started_.size() + unslotted_.size() < kQueuedAhead && !waitingOrder_.empty()) {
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
  if (shared_) return AwaitShared(key, url);
  Start(key, url);
  const FetchId id = started_.at(key);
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

FetchedFile ResourceFetches::TakeIfFinished(const std::string& key) {
  const auto found = started_.find(key);
  if (shared_ && unslotted_.erase(key) > 0) {
    // Never started: the claim goes back to the batch.
    shared_->Publish(key, Cancelled(), folder_);
    return Cancelled();
  }
  if (found == started_.end()) {
    // In a batch, another run (or this one, ahead) may have fetched it whole.
    FetchedFile outcome;
    if (shared_ && shared_->Take(key, folder_, outcome) == SharedFiles::State::done) return outcome;
    return Cancelled();
  }
  if (!session_.Finished(found->second)) session_.Cancel(found->second);
  return TakeOwn(key);
}

void ResourceFetches::CancelUnfinished() {
  for (const auto& [key, id] : started_) session_.Cancel(id);
  // Other runs of the batch may wait for these: what finished is handed
  // over, the rest given back at once.
  if (shared_) GiveBackEveryClaim();
  borrowed_.clear();
  waitingOrder_.clear();
  waiting_.clear();
}

void ResourceFetches::CancelAll() {
  if (shared_) {
    GiveBackEveryClaim();
    borrowed_.clear();
  }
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
