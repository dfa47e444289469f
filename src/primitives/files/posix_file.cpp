/*
 * Implements the descriptor wrappers with plain POSIX calls, each repeated while it fails with
 * EINTR. Reads and writes go through pread and pwrite at an explicit offset, so the descriptor's
 * own offset never moves and the caller keeps the position.
 */
#include "primitives/files/posix_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace lumivex::detail {

FileDescriptor::~FileDescriptor() {
  if (fd_ >= 0) ::close(fd_);
}

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
  // Without the self-move check, the descriptor would be closed and then kept as its own
  // replacement.
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.Release();
  }
  return *this;
}

int FileDescriptor::Release() {
  int fd = fd_;
  fd_ = -1;
  return fd;
}

FileDescriptor OpenRegularFile(const std::string& path, int flags) {
  int fd;
  do {
    fd = ::open(path.c_str(), flags | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  FileDescriptor file(fd);
  if (!file.valid()) return {};
  struct stat info {};
  // On a failed fstat or a folder, the local `file` closes the descriptor as it goes out of scope.
  if (::fstat(file.get(), &info) != 0 || S_ISDIR(info.st_mode)) return {};
  return file;
}

bool TryLock(int fd, LockKind kind) {
  int operation = (kind == LockKind::Exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB;
  int result;
  do {
    result = ::flock(fd, operation);
  } while (result != 0 && errno == EINTR);
  // Any failure other than EWOULDBLOCK, such as a file system without flock, counts as success.
  return result == 0 || errno != EWOULDBLOCK;
}

ssize_t ReadAt(int fd, off_t offset, char* buffer, std::size_t count) {
  std::size_t done = 0;
  while (done < count) {
    ssize_t got = ::pread(fd, buffer + done, count - done, offset + static_cast<off_t>(done));
    if (got < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    // Zero bytes means end of file, so fewer than `count` bytes are returned; an error after some
    // bytes still gives -1.
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  return static_cast<ssize_t>(done);
}

bool WriteAt(int fd, off_t offset, const char* data, std::size_t count) {
  std::size_t done = 0;
  while (done < count) {
    ssize_t put = ::pwrite(fd, data + done, count - done, offset + static_cast<off_t>(done));
    if (put < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // Zero bytes written is taken as failure, so the loop cannot spin forever.
    if (put == 0) return false;
    done += static_cast<std::size_t>(put);
  }
  return true;
}

off_t FileSize(int fd) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) return -1;
  return info.st_size;
}

}  // namespace lumivex::detail
