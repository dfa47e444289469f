/*
 * Tests FetchQueue, which decides which queued fetch may start next under a total and a per-host
 * limit. Fetches are kept in push order, can be moved to the front or removed, and TakeStartable
 * hands out one startable id per call. A host with nothing in flight starts at once; a busy host
 * gets one more connection only a kRampStep after its last start, unless its latest fetch took a
 * whole ramp step. Two hand-traced tests fix the ramp, and a randomised test compares every answer
 * with PlainQueue.
 */
#include "primitives/fetch/fetch_queue.h"

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace lumivex::detail {
namespace {

using std::chrono::milliseconds;

// A busy host gets one more connection per ramp step, up to its limit; a host
// whose transfers end at once keeps to one; other hosts are not held back.
TEST(FetchQueue, OpensConnectionsToABusyHostOneStepAtATime) {
  FetchQueue queue;
  const FetchLimits limits{8, 3};
  for (FetchId id = 1; id <= 5; ++id) queue.Push(id, "near:80");
  queue.Push(6, "far:80");
  const Clock::time_point start = Clock::now();

  EXPECT_EQ(queue.TakeStartable(limits, start), FetchId{1});
  EXPECT_EQ(queue.TakeStartable(limits, start), FetchId{6}) << "another host starts at once";
  // near:80 has one fetch in flight, started no time ago, and has not answered slowly, so fetch 3
  // must wait.
  EXPECT_EQ(queue.TakeStartable(limits, start), std::nullopt) << "near:80 answers quickly so far";
  EXPECT_EQ(queue.NextRampAt(limits), start + kRampStep);

  // Ending after 1 ms marks the host quick and frees its only slot; with nothing in flight, fetch
  // 2 starts at once and the ramp clock restarts from 1 ms.
  queue.Ended(1, "near:80", start + milliseconds(1));  // within the step: its connection serves the next
  EXPECT_EQ(queue.TakeStartable(limits, start + milliseconds(1)), FetchId{2});

  const Clock::time_point later = start + milliseconds(1) + kRampStep;
  EXPECT_EQ(queue.TakeStartable(limits, later), FetchId{3});
  EXPECT_EQ(queue.TakeStartable(limits, later), std::nullopt) << "one more per step";
  EXPECT_EQ(queue.TakeStartable(limits, later + kRampStep), FetchId{4});
  // Fetches 2, 3 and 4 fill the per-host limit of 3, so no amount of waiting starts fetch 5;
  // NextRampAt is empty too, because the only waiting fetch belongs to a full host.
  EXPECT_EQ(queue.TakeStartable(limits, later + 5 * kRampStep), std::nullopt) << "the host's limit";
  EXPECT_EQ(queue.NextRampAt(limits), std::nullopt);
}

TEST(FetchQueue, AHostThatAnsweredSlowlyGetsItsConnectionsAtOnce) {
  FetchQueue queue;
  const FetchLimits limits{8, 3};
  for (FetchId id = 1; id <= 5; ++id) queue.Push(id, "far:80");
  const Clock::time_point start = Clock::now();
  EXPECT_EQ(queue.TakeStartable(limits, start), FetchId{1});
  const Clock::time_point answered = start + 2 * kRampStep;
  // Fetch 1 lasted two ramp steps, so far:80 counts as far and skips the ramp until a quicker
  // fetch of it ends.
  queue.Ended(1, "far:80", answered);
  EXPECT_EQ(queue.TakeStartable(limits, answered), FetchId{2});
  EXPECT_EQ(queue.TakeStartable(limits, answered), FetchId{3});
  EXPECT_EQ(queue.TakeStartable(limits, answered), FetchId{4});
  EXPECT_EQ(queue.TakeStartable(limits, answered), std::nullopt) << "the host's limit still holds";
}

}  // namespace
}  // namespace lumivex::detail

namespace lumivex::detail {
namespace {

// The order of service written plainly: every call looks at every host and
// at every waiting fetch. Slow and obviously right; the queue must answer
// every call as it does.
class PlainQueue {
 public:
  // Orders count up from 0 at the back; MoveToFront counts down from -1, so the latest move sorts
  // before everything: moving 3 and then 1 gives them -1 and -2, and 1 is taken first.
  void Push(FetchId id, const std::string& host) { waiting_.push_back({nextBack_++, id, host}); }
  bool MoveToFront(FetchId id) {
    const auto entry = Find(id);
    if (entry == waiting_.end()) return false;
    entry->order = nextFront_--;
    return true;
  }
  bool Remove(FetchId id) {
    const auto entry = Find(id);
    if (entry == waiting_.end()) return false;
    waiting_.erase(entry);
    return true;
  }
  std::optional<FetchId> TakeStartable(const FetchLimits& limits, Clock::time_point now) {
    // A total limit of zero or less is treated as 1.
    if (inFlight_ >= std::max(limits.total, 1)) return std::nullopt;
    auto best = waiting_.end();
    for (auto entry = waiting_.begin(); entry != waiting_.end(); ++entry) {
      if (!MayStart(entry->host, limits, now)) continue;
      // The lowest order among entries whose host may start; entries of a blocked host are
      // skipped, not waited for.
      if (best == waiting_.end() || entry->order < best->order) best = entry;
    }
    if (best == waiting_.end()) return std::nullopt;
    const FetchId id = best->id;
    Host& host = hosts_[best->host];
    ++host.inFlight;
    host.lastStart = now;
    started_[id] = {best->host, now};
    ++inFlight_;
    waiting_.erase(best);
    return id;
  }
  std::optional<Clock::time_point> NextRampAt(const FetchLimits& limits) const {
    // Nothing is due while the total limit is full, since no ramp could start a fetch then.
    if (inFlight_ >= std::max(limits.total, 1)) return std::nullopt;
    std::optional<Clock::time_point> next;
    for (const Entry& entry : waiting_) {
      const auto host = hosts_.find(entry.host);
      // Idle hosts start at once and full or far hosts never wait on a ramp, so only busy, quick
      // hosts under their limit set a time.
      if (host == hosts_.end() || host->second.inFlight == 0) continue;
      if (host->second.inFlight >= std::max(limits.perHost, 1) || host->second.far) continue;
      const Clock::time_point at = host->second.lastStart + kRampStep;
      if (!next || at < *next) next = at;
    }
    return next;
  }
  void Ended(FetchId id, Clock::time_point now) {
    const auto started = started_.find(id);
    Host& host = hosts_[started->second.first];
    // Precondition: id is in flight. The far flag follows the host's latest end and is true when
    // that fetch ran for a full ramp step or longer.
    host.far = now - started->second.second >= kRampStep;
    --host.inFlight;
    --inFlight_;
    started_.erase(started);
  }
  std::vector<FetchId> InFlight() const {
    std::vector<FetchId> ids;
    for (const auto& [id, started] : started_) ids.push_back(id);
    return ids;
  }
  std::vector<FetchId> WaitingIds() const {
    std::vector<FetchId> ids;
    for (const Entry& entry : waiting_) ids.push_back(entry.id);
    return ids;
  }
  std::string HostOf(FetchId id) const { return started_.at(id).first; }

 private:
  struct Entry {
    std::int64_t order;
    FetchId id;
    std::string host;
  };
  struct Host {
    int inFlight = 0;
    Clock::time_point lastStart;
    bool far = false;
  };
  std::vector<Entry>::iterator Find(FetchId id) {
    return std::find_if(waiting_.begin(), waiting_.end(), [id](const Entry& e) { return e.id == id; });
  }
  bool MayStart(const std::string& name, const FetchLimits& limits, Clock::time_point now) {
    const Host& host = hosts_[name];
    if (host.inFlight >= std::max(limits.perHost, 1)) return false;
    // An idle host starts at once; a busy one only a ramp step after its last start, or at any
    // time if it has answered slowly.
    return host.inFlight == 0 || now - host.lastStart >= kRampStep || host.far;
  }

  std::vector<Entry> waiting_;
  std::map<std::string, Host> hosts_;
  // Fetches in flight, keyed by id, with their host and start time; Ended needs both.
  std::map<FetchId, std::pair<std::string, Clock::time_point>> started_;
  std::int64_t nextBack_ = 0;
  std::int64_t nextFront_ = -1;
  int inFlight_ = 0;
};

// Random pushes, moves to the front, removals, takes and ends over a few
// hosts, with the clock moving by less and more than a ramp step: the queue
// answers every call as the plain model does.
TEST(FetchQueue, ServesInTheOrderOfThePlainModel) {
  struct Case {
    const char* name;
    FetchLimits limits;
    int hosts;
    unsigned seed;
  };
  const Case cases[] = {
      {"one at a time", {1, 1}, 3, 1},
      {"defaults", {8, 6}, 5, 2},
      {"per-host limit binds", {16, 2}, 3, 3},
      {"many hosts", {8, 3}, 40, 4},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    // A fixed seed per row makes each run of 4000 steps the same, so a failing step number can be
    // replayed.
    std::mt19937 random(row.seed);
    const auto pick = [&](std::size_t n) { return static_cast<std::size_t>(random() % n); };
    FetchQueue queue;
    PlainQueue model;
    Clock::time_point now = Clock::now();
    FetchId nextId = 1;
    for (int step = 0; step < 4000; ++step) {
      // Of ten outcomes, three push, one moves to the front, one removes, three take, one ends and
      // one moves the clock.
      const std::size_t action = pick(10);
      if (action < 3) {
        const std::string host = "h" + std::to_string(pick(static_cast<std::size_t>(row.hosts))) + ":80";
        queue.Push(nextId, host);
        model.Push(nextId, host);
        ++nextId;
      } else if (action == 3 || action == 4) {
        const std::vector<FetchId> waiting = model.WaitingIds();
        const FetchId id = waiting.empty() ? nextId : waiting[pick(waiting.size())];
        if (action == 3) {
          ASSERT_EQ(queue.MoveToFront(id), model.MoveToFront(id)) << "step " << step;
        } else {
          ASSERT_EQ(queue.Remove(id), model.Remove(id)) << "step " << step;
        }
      } else if (action < 8) {
        ASSERT_EQ(queue.TakeStartable(row.limits, now), model.TakeStartable(row.limits, now)) << "step " << step;
      } else if (action == 8) {
        const std::vector<FetchId> inFlight = model.InFlight();
        // With nothing in flight the step is skipped, checks included.
        if (inFlight.empty()) continue;
        const FetchId id = inFlight[pick(inFlight.size())];
        queue.Ended(id, model.HostOf(id), now);
        model.Ended(id, now);
      } else {
        now += std::chrono::microseconds(pick(2) == 0 ? 700 : 6000);
      }
      // After every step the queue's derived state must match the model's too, not only the ids it
      // hands out.
      ASSERT_EQ(queue.NextRampAt(row.limits), model.NextRampAt(row.limits)) << "step " << step;
      ASSERT_EQ(queue.Waiting(), !model.WaitingIds().empty());
      ASSERT_EQ(queue.InFlight(), static_cast<int>(model.InFlight().size()));
    }
  }
}

}  // namespace
}  // namespace lumivex::detail
