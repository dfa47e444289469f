// Thin wrappers over POSIX file descriptors for the file operations: an owning
// descriptor, whole reads and writes at a given offset, and the advisory lock
// that stands for the share modes.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>

namespace lumivex::detail {

// Owns one descriptor; closing it also drops any flock held through it.
class FileDescriptor {
 public:
  FileDescriptor() = default;
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor();
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.Release()) {}
  FileDescriptor& operator=(FileDescriptor&& other) noexcept;

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  int Release();

 private:
  int fd_ = -1;
};

// Opens with O_CLOEXEC; refuses folders, which open(2) accepts read-only.
FileDescriptor OpenRegularFile(const std::string& path, int flags);

enum class LockKind { Shared, Exclusive };
// Non-blocking flock. False only when another opener holds a conflicting
// lock; a file system without flock support does not make opens fail.
bool TryLock(int fd, LockKind kind);

// Reads up to `count` bytes at `offset`, retrying short reads; fewer bytes
// mean the end of the file. -1 on a read error.
ssize_t ReadAt(int fd, off_t offset, char* buffer, std::size_t count);
// Writes all `count` bytes at `offset`; false if any of them could not be written.
bool WriteAt(int fd, off_t offset, const char* data, std::size_t count);
// -1 when the size cannot be read.
off_t FileSize(int fd);

}  // namespace lumivex::detail
