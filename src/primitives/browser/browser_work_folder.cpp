/*
 * Makes a per-run work folder under a root with mkdtemp and holds an exclusive flock on owner.lock
 * inside it for the object's lifetime. The sweep removes folders whose lock it can take, which
 * means their owner has died. The destructor removes the folder before closing the lock fd, so
 * another run's sweep never finds it unlocked while it still exists.
 */
#include "primitives/browser/browser_work_folder.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

namespace lumivex::browser {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kPrefix = "lumivex-browser-";
constexpr std::size_t kUniquePart = 6;  // mkdtemp's XXXXXX
constexpr const char* kLockName = "owner.lock";

bool NamedAsOurs(const std::string& name) {
  // The whole length must match: the 16-character prefix plus 6 gives 22; any other length is
  // skipped.
  return name.size() == kPrefix.size() + kUniquePart && name.starts_with(kPrefix);
}

}  // namespace

BrowserWorkFolder::BrowserWorkFolder(const std::string& root) {
  std::string pattern = root + "/" + std::string(kPrefix) + "XXXXXX";
  // path_ stays empty, which tells the caller the folder could not be made.
  if (::mkdtemp(pattern.data()) == nullptr) return;
  // Locked under another name first and then renamed: no other run can take
  // the lock of a folder whose owner is alive in the moment between.
  const std::string locking = pattern + "/" + kLockName + ".new";
  // O_EXCL and O_NOFOLLOW make this fail if the file already exists or is a symbolic link.
  const int fd = ::open(locking.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0 || ::flock(fd, LOCK_EX) != 0 ||
      ::rename(locking.c_str(), (pattern + "/" + kLockName).c_str()) != 0) {
    if (fd >= 0) ::close(fd);
    std::error_code ignored;
    fs::remove_all(pattern, ignored);
    return;
  }
  path_ = std::move(pattern);
  lockFd_ = fd;
}

BrowserWorkFolder::~BrowserWorkFolder() {
  std::error_code ignored;
  if (!path_.empty()) fs::remove_all(path_, ignored);
  if (lockFd_ >= 0) ::close(lockFd_);
}

int RemoveAbandonedWorkFolders(const std::string& root) {
  int removed = 0;
  std::error_code error;
  for (fs::directory_iterator entry(root, error), end; !error && entry != end; entry.increment(error)) {
    const std::string name = entry->path().filename().string();
    if (!NamedAsOurs(name)) continue;
    struct stat folder {};
    // lstat, not stat, so a link to a directory is not taken as one of ours.
    if (::lstat(entry->path().c_str(), &folder) != 0 || !S_ISDIR(folder.st_mode) || folder.st_uid != ::geteuid()) {
      continue;
    }
    const int fd = ::open((entry->path() / kLockName).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) continue;
    // LOCK_NB makes a live owner's lock fail at once instead of blocking; the fd is closed either
    // way.
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
      std::error_code ignored;
      fs::remove_all(entry->path(), ignored);  // never follows a symbolic link
      ++removed;
    }
    ::close(fd);
  }
  return removed;
}

}  // namespace lumivex::browser
