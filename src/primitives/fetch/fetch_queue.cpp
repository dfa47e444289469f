/*
 * Keeps the waiting fetches of each host in a map ordered by a counter that Push raises from 0 and
 * MoveToFront lowers from -1. A host with something waiting and room under the per-host limit sits
 * in one index: ready_, keyed by its oldest order, or ramping_, keyed by kRampStep after its last
 * start. Every change runs as Unplace, the edit, then Place, so index entries are erased by the
 * keys they were inserted under. TakeStartable promotes due ramping hosts and starts the front
 * fetch of the host with the lowest order. Ended marks the host far or not from the fetch's
 * duration, then re-places or forgets it.
 */
#include "primitives/fetch/fetch_queue.h"

#include <algorithm>

namespace lumivex::detail {

void FetchQueue::Push(FetchId id, const std::string& name) {
  Host& host = hosts_[name];
  host.name = name;
  Unplace(host);
  host.waiting.emplace(nextBack_, id);
  waiting_[id] = {name, nextBack_++};
  Place(host);
}

bool FetchQueue::Remove(FetchId id) {
  const auto found = waiting_.find(id);
  if (found == waiting_.end()) return false;
  const std::string name = found->second.host;
  Host& host = hosts_[name];
  Unplace(host);
  host.waiting.erase(found->second.order);
  waiting_.erase(found);
  // A host with transfers in flight stays, since its inFlight count and lastStart are still
  // needed.
  if (host.waiting.empty() && host.inFlight == 0) {
    Forget(name);
  } else {
    Place(host);
  }
  return true;
}

bool FetchQueue::MoveToFront(FetchId id) {
  const auto found = waiting_.find(id);
  if (found == waiting_.end()) return false;
  const std::string name = found->second.host;
  // Remove may forget the host, so it is looked up again and its name set again.
  Remove(id);
  // Orders below every earlier one keep each host's queue sorted.
  Host& host = hosts_[name];
  host.name = name;
  Unplace(host);
  host.waiting.emplace(nextFront_, id);
  waiting_[id] = {name, nextFront_--};
  Place(host);
  return true;
}

bool FetchQueue::IsFar(const std::string& name) const {
  return far_.contains(name);
}

void FetchQueue::Place(Host& host) {
  Unplace(host);
  // No index when nothing waits, before any limit is set (perHost_ 0), or at the limit: with a
  // limit of 6, a host with 6 in flight waits for Ended.
  if (host.waiting.empty() || perHost_ == 0 || host.inFlight >= perHost_) return;
  if (host.inFlight == 0 || IsFar(host.name)) {
    host.standing = Standing::ready;
    host.placedOrder = host.waiting.begin()->first;
    ready_.emplace(host.placedOrder, &host);
    return;
  }
  // A busy near host may open its next connection kRampStep after its last start: one started at t
  // becomes startable at t + 5 ms.
  host.standing = Standing::ramping;
  host.placedMoment = host.lastStart + kRampStep;
  ramping_.emplace(host.placedMoment, &host);
}

void FetchQueue::Unplace(Host& host) {
  switch (host.standing) {
    case Standing::none: break;
    case Standing::ready: ready_.erase({host.placedOrder, &host}); break;
    // A rampDone host has entries in both ready_ and rampDone_, so both go.
    case Standing::rampDone:
      ready_.erase({host.placedOrder, &host});
      rampDone_.erase({host.placedMoment, &host});
      break;
    case Standing::ramping: ramping_.erase({host.placedMoment, &host}); break;
  }
  host.standing = Standing::none;
}

void FetchQueue::Forget(const std::string& name) {
  const auto found = hosts_.find(name);
  if (found == hosts_.end()) return;
  Unplace(found->second);
  hosts_.erase(found);
}

void FetchQueue::PromoteDue(Clock::time_point now) {
  while (!ramping_.empty() && ramping_.begin()->first <= now) {
    Host& host = *ramping_.begin()->second;
    ramping_.erase(ramping_.begin());
    host.standing = Standing::rampDone;
    // Its placedMoment, already at or before now, stays in rampDone_ so NextRampAt keeps reporting
    // a due moment until the host is taken.
    host.placedOrder = host.waiting.begin()->first;
    ready_.emplace(host.placedOrder, &host);
    rampDone_.emplace(host.placedMoment, &host);
  }
}

void FetchQueue::UsePerHostLimit(int perHost) {
  if (perHost == perHost_) return;
  perHost_ = perHost;
  for (auto& [name, host] : hosts_) Place(host);
}

std::optional<FetchId> FetchQueue::TakeStartable(const FetchLimits& limits, Clock::time_point now) {
  // A total below 1 counts as 1, and so does perHost below, so at least one fetch can run.
  if (inFlight_ >= std::max(limits.total, 1)) return std::nullopt;
  UsePerHostLimit(std::max(limits.perHost, 1));
  PromoteDue(now);
  if (ready_.empty()) return std::nullopt;
  // The lowest order wins across hosts, so a prioritised fetch (negative order) goes before every
  // pushed one.
  Host& host = *ready_.begin()->second;
  Unplace(host);
  const FetchId id = host.waiting.begin()->second;
  host.waiting.erase(host.waiting.begin());
  waiting_.erase(id);
  ++host.inFlight;
  host.lastStart = now;
  startedAt_[id] = now;
  ++inFlight_;
  // Placed again after inFlight and lastStart change: a further fetch to this host now waits for
  // the ramp unless the host is far.
  Place(host);
  return id;
}

std::optional<Clock::time_point> FetchQueue::NextRampAt(const FetchLimits& limits) const {
  if (inFlight_ >= std::max(limits.total, 1)) return std::nullopt;
  const int perHost = std::max(limits.perHost, 1);
  // The indexes were built under another limit, so every host is scanned instead.
  if (perHost != perHost_) return NextRampAtByScan(perHost);
  // Hosts held back by the ramp, and those whose moment came but that were not taken yet.
  std::optional<Clock::time_point> next;
  if (!ramping_.empty()) next = ramping_.begin()->first;
  if (!rampDone_.empty() && (!next || rampDone_.begin()->first < *next)) next = rampDone_.begin()->first;
  return next;
}

// The hosts were placed under another limit (only before the first take):
// every host is looked at.
std::optional<Clock::time_point> FetchQueue::NextRampAtByScan(int perHost) const {
  std::optional<Clock::time_point> next;
  for (const auto& [name, host] : hosts_) {
    if (host.waiting.empty() || host.inFlight == 0 || host.inFlight >= perHost) continue;
    if (IsFar(name)) continue;
    const Clock::time_point at = host.lastStart + kRampStep;
    if (!next || at < *next) next = at;
  }
  return next;
}

void FetchQueue::Ended(FetchId id, const std::string& name, Clock::time_point now) {
  const auto found = hosts_.find(name);
  if (found != hosts_.end()) Unplace(found->second);
  // Only fetches recorded by TakeStartable carry a duration: one that took 7 ms marks the host
  // far, and one that took 3 ms clears it.
  if (const auto started = startedAt_.find(id); started != startedAt_.end()) {
    // Only slow hosts are remembered: a fast one is as good as unknown, so a
    // page naming thousands of quick hosts leaves nothing behind.
    if (now - started->second >= kRampStep) {
      far_.insert(name);
    } else {
      far_.erase(name);
    }
    startedAt_.erase(started);
  }
  if (found == hosts_.end()) return;
  Host& host = found->second;
  // The guard keeps both counts from dropping below zero for a host with nothing counted in
  // flight.
  if (host.inFlight > 0) {
    --host.inFlight;
    --inFlight_;
  }
  if (host.inFlight == 0 && host.waiting.empty()) {
    Forget(name);
  } else {
    Place(host);
  }
}

}  // namespace lumivex::detail
