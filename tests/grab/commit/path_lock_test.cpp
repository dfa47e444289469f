/*
 * Exercises PathLock on a lock file: TryTake answers at once (taken, busy or noLockFile), Take
 * waits up to a limit with a give-up check and a wait callback, and destroying a holder releases
 * the lock and deletes its file.
 */
#include "grab/commit/path_lock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>

#include "support/temp_dir.h"

namespace lumivex {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

TEST(PathLockTest, OneHolderAtATimeAndAWaitThatEnds) {
  test::TempDir folder;
  const std::string lockFile = folder.File(".copy.html.lumivex-lock");
  auto holder = std::make_unique<PathLock>(lockFile);
  ASSERT_EQ(holder->TryTake(), PathLock::Attempt::taken);

  PathLock second(lockFile);
  EXPECT_EQ(second.TryTake(), PathLock::Attempt::busy);
  int waits = 0;
  // The callback marks the start of a wait; with the holder still in place, the 60ms limit ends it
  // as tooLong.
  EXPECT_EQ(second.Take(60ms, {}, [&] { ++waits; }), PathLock::Wait::tooLong);
  EXPECT_EQ(waits, 1) << "the wait is announced once";
  // A give-up check that returns true ends Take long before its hour.
  EXPECT_EQ(second.Take(1h, [] { return true; }, {}), PathLock::Wait::givenUp);
  EXPECT_FALSE(second.Held());

  // Let go while the second waits: it gets the lock, on the file the name
  // leads to, and removes that file when it lets go in turn.
  std::thread release([&] {
    std::this_thread::sleep_for(50ms);
    holder.reset();
  });
  EXPECT_EQ(second.Take(1h, {}, {}), PathLock::Wait::taken);
  release.join();
  PathLock third(lockFile);
  EXPECT_EQ(third.TryTake(), PathLock::Attempt::busy) << "the second holds the lock the name leads to";
  // No lock file can be made in a folder that does not exist, which is reported as noLockFile, not
  // busy.
  EXPECT_EQ(PathLock(folder.File("no/such/folder/.lock")).TryTake(), PathLock::Attempt::noLockFile);
}

TEST(PathLockTest, LettingGoLeavesNoLockFile) {
  test::TempDir folder;
  {
    PathLock lock(folder.File(".copy.html.lumivex-lock"));
    ASSERT_EQ(lock.TryTake(), PathLock::Attempt::taken);
    EXPECT_TRUE(fs::exists(folder.File(".copy.html.lumivex-lock")));
  }
  EXPECT_EQ(test::FolderEntries(folder.path()), std::vector<std::string>{});
}

}  // namespace
}  // namespace lumivex
