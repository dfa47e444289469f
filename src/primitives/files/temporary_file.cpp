#include "primitives/files/temporary_file.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <thread>

#include "primitives/files/files.h"

namespace lumivex::detail {
namespace {

constexpr int kNameAttempts = 100;
// A target locked by another writer's rename, or by a reader, is locked for
// a moment only: the lock is asked for again this often, this long apart,
// before the write is refused as one to a file someone holds.
constexpr int kLockAttempts = 40;
constexpr auto kLockRetryPause = std::chrono::milliseconds(5);
constexpr const char kNameAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

std::string RandomNamePart() {
  std::uint8_t random[6] = {};
  std::size_t got = 0;
  while (got < sizeof random) {
    const ssize_t n = ::getrandom(random + got, sizeof random - got, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  std::string part;
  for (const std::uint8_t byte : random) part += kNameAlphabet[byte % (sizeof kNameAlphabet - 1)];
  return part;
}

FileDescriptor OpenFolderNoFollow(const std::string& folder) {
  int fd;
  do {
    fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  return FileDescriptor(fd);
}

// The file now at `target`, opened without following a link and without
// blocking on a FIFO; invalid when there is none or it is a link.
FileDescriptor OpenCurrentTarget(const std::string& target) {
  int fd;
  do {
    fd = ::open(target.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  return FileDescriptor(fd);
}

// The watcher of WatchFilesPutInPlace; `watched` spares every write the lock
// while nobody watches.
std::atomic<bool> watched{false};
std::mutex watcherLock;
std::function<void(const std::string&)>& Watcher() {
  static std::function<void(const std::string&)> watcher;
  return watcher;
}

void TellWatcher(const std::string& target) {
  if (!watched.load()) return;
  const std::lock_guard lock(watcherLock);
  if (Watcher()) Watcher()(target);
}

}  // namespace

std::string WithoutTrailingSlashes(const std::string& path) {
  std::string trimmed = path;
  while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
  return trimmed;
}

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

TemporaryFile CreateTemporaryFileIn(const std::string& folder) {
  const std::string realFolder = WithoutTrailingSlashes(folder);
  if (realFolder.empty()) return {};
  const FileDescriptor folderFd = OpenFolderNoFollow(realFolder);
  if (!folderFd.valid()) return {};
  const std::string prefix = realFolder == "/" ? "/" : realFolder + "/";
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    const std::string name = ".lumivex-" + RandomNamePart() + ".part";
    const int fd = ::openat(folderFd.get(), name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd >= 0) return {FileDescriptor(fd), prefix + name};
    if (errno != EEXIST && errno != EINTR) return {};
  }
  return {};
}

bool RenameOver(const std::string& temporaryPath, const std::string& target) {
  if (::rename(temporaryPath.c_str(), target.c_str()) == 0) {
    TellWatcher(target);
    return true;
  }
  ::unlink(temporaryPath.c_str());
  return false;
}

bool ReplaceTargetWith(const std::string& temporaryPath, const std::string& target) {
  // The lock is taken on the file being replaced and held across the rename,
  // so an opener holding it (ShareMode::Exclusive) keeps its file.
  for (int attempt = 1;; ++attempt) {
    // Opened again each time: the other writer may have put a new file there.
    const FileDescriptor current = OpenCurrentTarget(target);
    if (!current.valid() || TryLock(current.get(), LockKind::Exclusive)) return RenameOver(temporaryPath, target);
    if (attempt == kLockAttempts) break;
    std::this_thread::sleep_for(kLockRetryPause);
  }
  ::unlink(temporaryPath.c_str());
  return false;
}

bool WriteThenRename(const std::string& target, const char* data, std::size_t size, bool respectLocks) {
  if (target.empty()) return false;
  TemporaryFile temporary = CreateTemporaryFileIn(FolderOf(target));
  if (!temporary.file.valid()) return false;
  // A short write (a full disk, a file size limit) or a failed close leaves
  // the target alone.
  const bool written = WriteAt(temporary.file.get(), 0, data, size);
  const bool closed = ::close(temporary.file.Release()) == 0;
  if (!written || !closed) {
    ::unlink(temporary.path.c_str());
    return false;
  }
  return respectLocks ? ReplaceTargetWith(temporary.path, target) : RenameOver(temporary.path, target);
}

}  // namespace lumivex::detail

namespace lumivex {

Text CreateTemporaryFile(const Text& folder) {
  const detail::TemporaryFile temporary = detail::CreateTemporaryFileIn(folder.str());
  if (!temporary.file.valid()) return {};
  return Text::FromBytesUpToZero(temporary.path);
}

bool CommitTemporaryFile(const Text& temporaryPath, const Text& target) {
  if (temporaryPath.empty()) return false;
  if (target.empty()) {
    ::unlink(temporaryPath.c_str());
    return false;
  }
  return detail::ReplaceTargetWith(temporaryPath.str(), target.str());
}

void WatchFilesPutInPlace(std::function<void(const std::string& target)> watcher) {
  const std::lock_guard lock(detail::watcherLock);
  detail::watched.store(static_cast<bool>(watcher));
  detail::Watcher() = std::move(watcher);
}

Text CopyAsTemporaryFile(const Text& source, const Text& folder) {
  const Text reserved = CreateTemporaryFile(folder);
  if (reserved.empty()) return {};
  std::error_code error;
  std::filesystem::copy_file(source.str(), reserved.str(), std::filesystem::copy_options::overwrite_existing, error);
  if (!error) return reserved;
  ::unlink(reserved.c_str());
  return {};
}

void DiscardTemporaryFile(const Text& temporaryPath) {
  if (!temporaryPath.empty()) ::unlink(temporaryPath.c_str());
}

bool IsRealFolder(const Text& path) {
  if (path.empty()) return false;
  struct stat info {};
  return ::lstat(detail::WithoutTrailingSlashes(path.str()).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace lumivex
