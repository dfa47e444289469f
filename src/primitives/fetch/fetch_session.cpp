#include "primitives/fetch/fetch_session.h"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <unordered_map>

#include "primitives/fetch/curl_handles.h"
#include "primitives/fetch/curl_share_pool.h"
#include "primitives/fetch/fetch_job.h"
#include "primitives/fetch/fetch_queue.h"

namespace lumivex {
namespace {

// The longest curl_multi_poll waits when libcurl asks for no earlier wake-up;
// any socket activity or timer of libcurl ends the wait sooner.
constexpr int kPollCeilingMs = 1000;
// With an interruption set, how often it is asked while nothing happens.
constexpr int kInterruptionPollMs = 100;

}  // namespace

struct FetchSession::State {
  FetchLimits limits;
  detail::CurlSharePool shares;  // outlives every transfer, so declared first
  detail::CurlMulti multi;
  std::unordered_map<FetchId, std::unique_ptr<detail::FetchJob>> jobs;  // every fetch not yet taken
  detail::FetchQueue queue;
  std::deque<FetchId> unreported;  // finished, in the order they finished
  FetchId nextId = 1;
  std::uint64_t bytesReceived = 0;  // grown by the jobs' bodies
  std::uint64_t bytesTold = 0;      // what the listener was last told of
  std::function<void()> progressListener;
  std::optional<detail::WriteBudget> written;  // what the temporary files may take in all
  std::function<bool()> interrupted;  // empty: WaitForNext waits for an outcome
  ExchangeObserver* observer = nullptr;  // told every transfer's bytes on the wire

  explicit State(FetchLimits sessionLimits) : limits(sessionLimits) {
    detail::EnsureCurlInitialised();
    multi.reset(curl_multi_init());
  }

  ~State() {
    // Every easy handle leaves the multi handle before it is cleaned up, and
    // before the share it uses goes.
    for (auto& [id, job] : jobs) Detach(*job);
    jobs.clear();
  }

  detail::FetchJob* Find(FetchId id) {
    const auto found = jobs.find(id);
    return found == jobs.end() ? nullptr : found->second.get();
  }

  void Detach(detail::FetchJob& job) {
    if (job.Finished()) return;
    if (CURL* handle = job.Handle()) curl_multi_remove_handle(multi.get(), handle);
  }

  // Called once the job's transfer handle is gone.
  void Finished(detail::FetchJob& job, bool wasInFlight) {
    if (wasInFlight) queue.Ended(job.id(), job.host(), detail::Clock::now());
    shares.Return(job.share());
    unreported.push_back(job.id());
  }

  void StartWhatLimitsAllow() {
    while (const std::optional<FetchId> id = queue.TakeStartable(limits, detail::Clock::now())) {
      detail::FetchJob& job = *Find(*id);
      if (written && written->Spent()) {
        // Nothing more may be written: the fetch ends before it asks anything.
        job.Fail(FetchError::TooLarge);
        Finished(job, /*wasInFlight=*/true);
        continue;
      }
      CURL* handle = job.Start(shares.Lend(job.host()), written ? &*written : nullptr, observer);
      if (handle && curl_multi_add_handle(multi.get(), handle) == CURLM_OK) continue;
      // It never went out: its slot is free again at once.
      if (!job.Finished()) job.Fail(FetchError::Other);
      Finished(job, /*wasInFlight=*/true);
    }
  }

  void CollectEnded() {
    int waiting = 0;
    while (CURLMsg* message = curl_multi_info_read(multi.get(), &waiting)) {
      if (message->msg != CURLMSG_DONE) continue;
      void* owner = nullptr;
      curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &owner);
      auto& job = *static_cast<detail::FetchJob*>(owner);
      const CURLcode code = message->data.result;
      curl_multi_remove_handle(multi.get(), message->easy_handle);
      job.Finish(code);
      Finished(job, /*wasInFlight=*/true);
    }
  }

  // Until libcurl's own next deadline, or sooner when a held-back fetch may
  // open another connection.
  int PollTimeoutMs() const {
    const int ceiling = interrupted ? kInterruptionPollMs : kPollCeilingMs;
    const std::optional<detail::Clock::time_point> ramp = queue.NextRampAt(limits);
    if (!ramp) return ceiling;
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(*ramp - detail::Clock::now());
    return static_cast<int>(std::clamp<std::int64_t>(wait.count(), 0, ceiling));
  }

  void TellProgress() {
    if (!progressListener || bytesReceived == bytesTold) return;
    bytesTold = bytesReceived;
    progressListener();
  }
  bool Interrupted() const { return interrupted && interrupted(); }

  std::optional<FetchId> NextUnreported() {
    while (!unreported.empty()) {
      const FetchId id = unreported.front();
      unreported.pop_front();
      if (Find(id)) return id;  // one already taken is not reported again
    }
    return std::nullopt;
  }
};

FetchSession::FetchSession(FetchLimits limits) : state_(std::make_unique<State>(limits)) {}

FetchSession::~FetchSession() = default;

FetchId FetchSession::Queue(const Text& url, const Text& folder, const FetchSettings& settings) {
  const FetchId id = state_->nextId++;
  auto job = std::make_unique<detail::FetchJob>(id, url, folder, settings, &state_->bytesReceived);
  state_->queue.Push(id, job->host());
  state_->jobs.emplace(id, std::move(job));
  return id;
}

void FetchSession::Prioritise(FetchId id) { state_->queue.MoveToFront(id); }

void FetchSession::Cancel(FetchId id) {
  detail::FetchJob* job = state_->Find(id);
  if (!job || job->Finished()) return;
  const bool waiting = state_->queue.Remove(id);
  state_->Detach(*job);
  job->Cancel();
  state_->Finished(*job, /*wasInFlight=*/!waiting);
}

std::optional<FetchId> FetchSession::WaitForNext() {
  State& state = *state_;
  for (;;) {
    if (state.Interrupted()) return std::nullopt;
    state.StartWhatLimitsAllow();
    if (const std::optional<FetchId> id = state.NextUnreported()) return id;
    if (state.queue.InFlight() == 0) return std::nullopt;
    int running = 0;
    curl_multi_perform(state.multi.get(), &running);
    state.CollectEnded();
    state.TellProgress();
    if (!state.unreported.empty()) {
      // The next requests go out before the caller handles this outcome, so a
      // kept connection does not idle while it does.
      state.StartWhatLimitsAllow();
      curl_multi_perform(state.multi.get(), &running);
      state.CollectEnded();
      continue;
    }
    curl_multi_poll(state.multi.get(), nullptr, 0, state.PollTimeoutMs(), nullptr);
  }
}

void FetchSession::LimitWrittenBytes(std::uint64_t bytes) { state_->written.emplace(bytes); }

bool FetchSession::WriteLimitReached() const { return state_->written && state_->written->Spent(); }

bool FetchSession::Finished(FetchId id) const {
  const detail::FetchJob* job = state_->Find(id);
  return job && job->Finished();
}

std::uint64_t FetchSession::BytesReceived() const { return state_->bytesReceived; }

void FetchSession::SetProgressListener(std::function<void()> listener) {
  state_->progressListener = std::move(listener);
}

void FetchSession::SetInterruption(std::function<bool()> interrupted) {
  state_->interrupted = std::move(interrupted);
}

void FetchSession::SetExchangeObserver(ExchangeObserver* observer) { state_->observer = observer; }

FetchedFile FetchSession::Take(FetchId id) {
  detail::FetchJob* job = state_->Find(id);
  if (!job || !job->Finished()) {
    FetchedFile nothing;
    nothing.error = FetchError::Other;
    return nothing;
  }
  FetchedFile outcome = job->TakeOutcome();
  state_->jobs.erase(id);
  return outcome;
}

}  // namespace lumivex
