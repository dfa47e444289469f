#include "primitives/fetch/fetch_queue.h"

#include <algorithm>

namespace lumivex::detail {

void FetchQueue::Push(FetchId id, const std::string& host) {
  hosts_[host].waiting.push_back({nextBack_++, id});
  waiting_[id] = host;
}

bool FetchQueue::Remove(FetchId id) {
  const auto found = waiting_.find(id);
  if (found == waiting_.end()) return false;
  std::deque<Entry>& queue = hosts_[found->second].waiting;
  queue.erase(std::find_if(queue.begin(), queue.end(), [id](const Entry& entry) { return entry.id == id; }));
  if (queue.empty() && hosts_[found->second].inFlight == 0) hosts_.erase(found->second);
  waiting_.erase(found);
  return true;
}

bool FetchQueue::MoveToFront(FetchId id) {
  const auto found = waiting_.find(id);
  if (found == waiting_.end()) return false;
  const std::string host = found->second;
  Remove(id);
  // Orders below every earlier one keep each host's queue sorted.
  hosts_[host].waiting.push_front({nextFront_--, id});
  waiting_[id] = host;
  return true;
}

bool FetchQueue::MayStart(const std::string& name, const Host& host, int perHost,
                          Clock::time_point now) const {
  if (host.waiting.empty() || host.inFlight >= perHost) return false;
  if (host.inFlight == 0 || now - host.lastStart >= kRampStep) return true;
  const auto far = far_.find(name);
  return far != far_.end() && far->second;
}

std::optional<FetchId> FetchQueue::TakeStartable(const FetchLimits& limits, Clock::time_point now) {
  if (inFlight_ >= std::max(limits.total, 1)) return std::nullopt;
  const int perHost = std::max(limits.perHost, 1);
  Host* best = nullptr;
  for (auto& [name, host] : hosts_) {
    if (!MayStart(name, host, perHost, now)) continue;
    if (!best || host.waiting.front().order < best->waiting.front().order) best = &host;
  }
  if (!best) return std::nullopt;
  const FetchId id = best->waiting.front().id;
  best->waiting.pop_front();
  waiting_.erase(id);
  ++best->inFlight;
  best->lastStart = now;
  startedAt_[id] = now;
  ++inFlight_;
  return id;
}

std::optional<Clock::time_point> FetchQueue::NextRampAt(const FetchLimits& limits) const {
  if (inFlight_ >= std::max(limits.total, 1)) return std::nullopt;
  std::optional<Clock::time_point> next;
  for (const auto& [name, host] : hosts_) {
    if (host.waiting.empty() || host.inFlight == 0 || host.inFlight >= std::max(limits.perHost, 1)) continue;
    if (const auto far = far_.find(name); far != far_.end() && far->second) continue;
    const Clock::time_point at = host.lastStart + kRampStep;
    if (!next || at < *next) next = at;
  }
  return next;
}

void FetchQueue::Ended(FetchId id, const std::string& host, Clock::time_point now) {
  if (const auto started = startedAt_.find(id); started != startedAt_.end()) {
    far_[host] = now - started->second >= kRampStep;
    startedAt_.erase(started);
  }
  const auto found = hosts_.find(host);
  if (found == hosts_.end() || found->second.inFlight == 0) return;
  --found->second.inFlight;
  --inFlight_;
  if (found->second.inFlight == 0 && found->second.waiting.empty()) hosts_.erase(found);
}

}  // namespace lumivex::detail
