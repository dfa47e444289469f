#include "primitives/fetch/fetch_queue.h"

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
  EXPECT_EQ(queue.TakeStartable(limits, start), std::nullopt) << "near:80 answers quickly so far";
  EXPECT_EQ(queue.NextRampAt(limits), start + kRampStep);

  queue.Ended(1, "near:80", start + milliseconds(1));  // within the step: its connection serves the next
  EXPECT_EQ(queue.TakeStartable(limits, start + milliseconds(1)), FetchId{2});

  const Clock::time_point later = start + milliseconds(1) + kRampStep;
  EXPECT_EQ(queue.TakeStartable(limits, later), FetchId{3});
  EXPECT_EQ(queue.TakeStartable(limits, later), std::nullopt) << "one more per step";
  EXPECT_EQ(queue.TakeStartable(limits, later + kRampStep), FetchId{4});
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
  queue.Ended(1, "far:80", answered);
  EXPECT_EQ(queue.TakeStartable(limits, answered), FetchId{2});
  EXPECT_EQ(queue.TakeStartable(limits, answered), FetchId{3});
  EXPECT_EQ(queue.TakeStartable(limits, answered), FetchId{4});
  EXPECT_EQ(queue.TakeStartable(limits, answered), std::nullopt) << "the host's limit still holds";
}

}  // namespace
}  // namespace lumivex::detail
