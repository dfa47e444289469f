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
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string>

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
  // it in flight; nullopt when none may start.
  std::optional<FetchId> TakeStartable(const FetchLimits& limits, Clock::time_point now);
  // When a fetch held back only by the ramp may start; nullopt when none is.
  std::optional<Clock::time_point> NextRampAt(const FetchLimits& limits) const;
  // A fetch taken by TakeStartable has ended.
  void Ended(FetchId id, const std::string& host, Clock::time_point now);

  int InFlight() const { return inFlight_; }
  bool Waiting() const { return !waiting_.empty(); }

 private:
  struct Entry {
    std::int64_t order;
    FetchId id;
  };
  struct Host {
    std::deque<Entry> waiting;
    int inFlight = 0;
    Clock::time_point lastStart;
  };
  bool MayStart(const std::string& name, const Host& host, int perHost, Clock::time_point now) const;

  std::map<std::string, Host> hosts_;
  std::map<FetchId, std::string> waiting_;  // waiting fetch -> its host
  std::map<FetchId, Clock::time_point> startedAt_;  // fetches in flight
  std::map<std::string, bool> far_;  // host -> whether its last answer was slow
  std::int64_t nextBack_ = 0;   // order of the next Push
  std::int64_t nextFront_ = -1;  // order of the next MoveToFront
  int inFlight_ = 0;
};

}  // namespace lumivex::detail
