// The fetches of a session waiting to start, in the order they go out, and
// the transfers in flight per host, so that the next one to start is found
// without walking the whole queue: each host keeps its own queue, and the
// first startable fetch is the oldest front among the hosts below their
// limit.
//
// Connections to a host open one at a time while it answers quickly: a second
// transfer to a busy host starts only when the last one started there has been
// out for kRampStep. A near, fast server is then served on one kept
// connection (opening more only costs it). A host whose last answer took
// kRampStep or longer is far: it gets its full share of connections at once.
//
// Every operation takes logarithmic time in the number of hosts and fetches:
// a host with waiting fetches stands in one of two ordered indexes, "may
// start now" (by the order of its oldest fetch) or "ramping" (by the moment
// its next connection may open), and moves between them only when something
// about it changes or its moment has come.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "primitives/fetch/fetch_session.h"

namespace lumivex::detail {

using Clock = std::chrono::steady_clock;
inline constexpr std::chrono::milliseconds kRampStep{5};

class FetchQueue {
 public:
  void Push(FetchId id, const std::string& host);
  // Moves a waiting fetch before every other; false when it is not waiting.
  bool MoveToFront(FetchId id);
  // Takes a waiting fetch off the queue; false when it is not waiting.
  bool Remove(FetchId id);

  // Takes the first waiting fetch that the limits let start now and counts
  // it in flight; nullopt when none may start. `now` never goes back from
  // one call to the next (a steady clock).
  std::optional<FetchId> TakeStartable(const FetchLimits& limits, Clock::time_point now);
  // When a fetch held back only by the ramp may start; nullopt when none is.
  std::optional<Clock::time_point> NextRampAt(const FetchLimits& limits) const;
  // A fetch taken by TakeStartable has ended.
  void Ended(FetchId id, const std::string& host, Clock::time_point now);

  int InFlight() const { return inFlight_; }
  bool Waiting() const { return !waiting_.empty(); }

 private:
  // Where a host stands: in no index (nothing waiting, or at its limit),
  // ready (may start now), ready because its ramp moment has passed, or
  // ramping (waits for that moment).
  enum class Standing { none, ready, rampDone, ramping };
  struct Host {
    std::string name;
    std::map<std::int64_t, FetchId> waiting;  // by order of service
    int inFlight = 0;
    Clock::time_point lastStart;
    Standing standing = Standing::none;
    std::int64_t placedOrder = 0;     // its key in ready_
    Clock::time_point placedMoment;  // its key in ramping_ or rampDone_
  };
  struct WaitingFetch {
    std::string host;
    std::int64_t order;
  };
  using ByOrder = std::set<std::pair<std::int64_t, Host*>>;
  using ByMoment = std::set<std::pair<Clock::time_point, Host*>>;

  bool IsFar(const std::string& name) const;
  // Puts `host` in the index its state calls for (or in none).
  void Place(Host& host);
  void Unplace(Host& host);
  // Drops a host with nothing waiting and nothing in flight.
  void Forget(const std::string& name);
  // Every ramping host whose moment has come by `now` becomes ready.
  void PromoteDue(Clock::time_point now);
  // Places every host again when the per-host limit is not the one they were placed under.
  void UsePerHostLimit(int perHost);
  std::optional<Clock::time_point> NextRampAtByScan(int perHost) const;

  std::map<std::string, Host> hosts_;
  ByOrder ready_;        // hosts that may start now, ready or rampDone
  ByMoment rampDone_;    // the rampDone ones again, by their ramp moment
  ByMoment ramping_;     // hosts held back by the ramp, by the moment it lets them go
  std::map<FetchId, WaitingFetch> waiting_;
  std::map<FetchId, Clock::time_point> startedAt_;  // fetches in flight
  std::set<std::string> far_;  // the hosts whose last answer was slow
  std::int64_t nextBack_ = 0;   // order of the next Push
  std::int64_t nextFront_ = -1;  // order of the next MoveToFront
  int inFlight_ = 0;
  int perHost_ = 0;  // the per-host limit the hosts are placed under; 0 before the first take
};

}  // namespace lumivex::detail
