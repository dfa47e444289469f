#include "primitives/files/file_view.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>

#include <utility>

#include "primitives/files/files.h"
#include "primitives/files/posix_file.h"

namespace lumivex {

FileView FileView::Of(const Text& path) {
  FileView view;
  if (path.empty()) return view;
  detail::FileDescriptor file = detail::OpenRegularFile(path.str(), O_RDONLY);
  if (!file.valid() || !detail::TryLock(file.get(), detail::LockKind::Shared)) return view;
  const off_t size = detail::FileSize(file.get());
  if (size == 0) return view;
  if (size > 0) {
    // The mapping outlives the descriptor; the pages are wanted at once and in order.
    void* mapped = ::mmap(nullptr, static_cast<std::size_t>(size), PROT_READ, MAP_PRIVATE | MAP_POPULATE, file.get(), 0);
    if (mapped != MAP_FAILED) {
      // The mapping keeps the open file alive, and with it the shared lock:
      // let go of the lock, or no one could replace the file while it is mapped.
      ::flock(file.get(), LOCK_UN);
      view.mapped_ = mapped;
      view.size_ = static_cast<std::size_t>(size);
      return view;
    }
  }
  file = {};
  view.copy_ = ReadWholeFile(path).Release();
  return view;
}

FileView::~FileView() { Unmap(); }

FileView::FileView(FileView&& other) noexcept
    : mapped_(std::exchange(other.mapped_, nullptr)), size_(std::exchange(other.size_, 0)), copy_(std::move(other.copy_)) {}

FileView& FileView::operator=(FileView&& other) noexcept {
  if (this != &other) {
    Unmap();
    mapped_ = std::exchange(other.mapped_, nullptr);
    size_ = std::exchange(other.size_, 0);
    copy_ = std::move(other.copy_);
  }
  return *this;
}

void FileView::Unmap() {
  if (mapped_) ::munmap(mapped_, size_);
  mapped_ = nullptr;
  size_ = 0;
}

}  // namespace lumivex
