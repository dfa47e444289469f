#include "grab/commit/durable_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <thread>

namespace lumivex {
namespace {

namespace fs = std::filesystem;

// Flushes at once, rather than one after the other: each flush waits for the
// disk, and the file system serves waiting flushes with one journal commit
// where it can.
constexpr std::size_t kFlushesAtOnce = 8;

struct Flush {
  std::string path;
  bool folder = false;
};

void FlushOne(const Flush& flush) {
  const int fd = ::open(flush.path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | (flush.folder ? O_DIRECTORY : 0));
  if (fd < 0) return;
  // A folder needs its entries, which fdatasync may leave behind; a file its
  // bytes and size, which fdatasync gives without the times.
  if (flush.folder) {
    ::fsync(fd);
  } else {
    ::fdatasync(fd);
  }
  ::close(fd);
}

void FlushAll(const std::vector<Flush>& flushes) {
  std::atomic<std::size_t> next{0};
  const auto work = [&] {
    for (std::size_t i = next++; i < flushes.size(); i = next++) FlushOne(flushes[i]);
  };
  std::vector<std::jthread> helpers;
  const std::size_t threads = std::min(kFlushesAtOnce, flushes.size());
  for (std::size_t t = 1; t < threads; ++t) helpers.emplace_back(work);
  work();
}

}  // namespace

void MakeTreeDurable(const std::string& root) {
  std::vector<Flush> flushes{{root, true}};
  std::error_code error;
  for (fs::recursive_directory_iterator entry(root, error), end; !error && entry != end; entry.increment(error)) {
    const fs::file_type type = entry->symlink_status(error).type();
    if (error) break;
    if (type == fs::file_type::regular || type == fs::file_type::directory) {
      flushes.push_back({entry->path().string(), type == fs::file_type::directory});
    }
  }
  FlushAll(flushes);
}

void MakeDurable(const std::vector<std::string>& files, const std::vector<std::string>& folders) {
  std::vector<Flush> flushes;
  for (const std::string& path : files) flushes.push_back({path, false});
  for (const std::string& path : folders) flushes.push_back({path, true});
  FlushAll(flushes);
}

}  // namespace lumivex
