#include "grab/commit/path_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <thread>

namespace lumivex {
namespace {

// How often a waiting run tries again; short against a run's length.
constexpr std::chrono::milliseconds kRetryInterval{20};

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

}  // namespace

PathLock::~PathLock() {
  if (fd_ < 0) return;
  // Removed while still held: a run that opened this file meanwhile finds,
  // once it has the lock, that the name leads elsewhere, and opens it again.
  ::unlink(path_.c_str());
  ::close(fd_);
}

PathLock::Attempt PathLock::TryTake() {
  if (fd_ >= 0) return Attempt::taken;
  // The holder before us may remove the name between our open and our lock:
  // a lock on a file no name leads to guards nothing, so open the name again.
  for (int attempt = 0; attempt < 100; ++attempt) {
    const int fd = ::open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) return Attempt::noLockFile;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      ::close(fd);
      return Attempt::busy;
    }
    struct stat opened {}, named {};
    if (::fstat(fd, &opened) == 0 && ::lstat(path_.c_str(), &named) == 0 && SameFile(opened, named)) {
      fd_ = fd;
      return Attempt::taken;
    }
    ::close(fd);
  }
  return Attempt::busy;
}

PathLock::Wait PathLock::Take(std::chrono::milliseconds bound, const std::function<bool()>& giveUp,
                              const std::function<void()>& onWait) {
  const auto deadline = std::chrono::steady_clock::now() + bound;
  for (bool waiting = false;; waiting = true) {
    switch (TryTake()) {
      case Attempt::taken: return Wait::taken;
      case Attempt::noLockFile: return Wait::noLockFile;
      case Attempt::busy: break;
    }
    if (!waiting && onWait) onWait();
    if (giveUp && giveUp()) return Wait::givenUp;
    if (std::chrono::steady_clock::now() >= deadline) return Wait::tooLong;
    std::this_thread::sleep_for(kRetryInterval);
  }
}

}  // namespace lumivex
