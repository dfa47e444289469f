// One run at a time into one page path: an advisory lock (flock) on a lock
// file beside the page, ".<page file name>.lumivex-lock", held from before the
// run stages until its commit has ended. A process that dies loses its lock
// with it, so a held lock always means a live run.
#pragma once

#include <chrono>
#include <functional>
#include <string>

namespace lumivex {

class PathLock {
 public:
  // The lock at `lockFilePath`, not yet taken.
  explicit PathLock(std::string lockFilePath) : path_(std::move(lockFilePath)) {}
  // Lets go, removing the lock file first, so that no run leaves it behind.
  ~PathLock();
  PathLock(const PathLock&) = delete;
  PathLock& operator=(const PathLock&) = delete;

  enum class Attempt {
    taken,
    busy,        // another holds it
    noLockFile,  // the lock file cannot be made (a missing or read-only folder)
  };
  // One try, without waiting.
  Attempt TryTake();

  enum class Wait {
    taken,
    noLockFile,
    tooLong,  // still held by another after `bound`
    givenUp,  // `giveUp` said so
  };
  // Tries until it has the lock; `onWait` is called once, when the first try
  // finds it held; `giveUp` is asked between tries and ends the wait when true.
  Wait Take(std::chrono::milliseconds bound, const std::function<bool()>& giveUp,
            const std::function<void()>& onWait);

  bool Held() const { return fd_ >= 0; }

 private:
  std::string path_;
  int fd_ = -1;
};

}  // namespace lumivex
