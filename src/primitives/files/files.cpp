#include "primitives/files/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "primitives/files/open_file_table.h"
#include "primitives/files/posix_file.h"
#include "primitives/files/temporary_file.h"

namespace lumivex {
namespace {

using detail::FileDescriptor;
using detail::LockKind;

constexpr std::size_t kLineChunkBytes = 512;
constexpr std::size_t kMoveBlockBytes = 4096;

std::optional<int> OpenFlagsFor(OpenMode mode) {
  switch (mode) {
    case OpenMode::ReadOnly: return O_RDONLY;
    // Cut to length only once the lock is held, so that a refused open never
    // empties a file that someone else holds.
    case OpenMode::WriteOnly: return O_WRONLY | O_CREAT;
    case OpenMode::ReadWrite: return O_RDWR | O_CREAT;
  }
  return std::nullopt;
}

std::optional<LockKind> LockFor(ShareMode share) {
  switch (share) {
    case ShareMode::Shared: return LockKind::Shared;
    case ShareMode::Exclusive: return LockKind::Exclusive;
  }
  return std::nullopt;
}

// Where a scan of file bytes stopped.
struct ScanStop {
  std::size_t length = 0;     // bytes before the stop
  bool atTerminator = false;  // stopped on a terminator byte (at `length`)
};

// Walks `data` by character unit and stops at the first unit that is a
// terminator byte. Under the double-byte code page a byte of 0x80 or above
// takes the next byte with it, so an LF or 0x1A there ends nothing; a 0 byte
// never belongs to a unit, because a Text cannot hold it, so it stops the scan
// even right after such a byte. A lead byte that is the last byte of a chunk
// that is not the end of the file is left for the next chunk.
template <typename IsTerminator>
ScanStop ScanUnits(const char* data, std::size_t size, bool moreFollows, IsTerminator isTerminator) {
  const bool pairsHighBytes = CurrentCodePage() == CodePage::DoubleByte;
  std::size_t at = 0;
  while (at < size) {
    const auto byte = static_cast<unsigned char>(data[at]);
    if (isTerminator(byte)) return {at, true};
    if (pairsHighBytes && byte >= 0x80) {
      if (at + 1 == size) return {moreFollows ? at : size, false};
      if (data[at + 1] == 0) return {at + 1, true};
      at += 2;
      continue;
    }
    ++at;
  }
  return {size, false};
}

bool EndsReadText(unsigned char byte) { return byte == 0 || byte == 0x1A; }
bool EndsLine(unsigned char byte) { return byte == '\n' || byte == 0 || byte == 0x1A; }

}  // namespace

FileNumber OpenFile(const Text& path, OpenMode mode, ShareMode share) {
  const std::optional<int> flags = OpenFlagsFor(mode);
  const std::optional<LockKind> lock = LockFor(share);
  if (path.empty() || !flags || !lock) return 0;
  FileDescriptor file = detail::OpenRegularFile(path.str(), *flags);
  if (!file.valid() || !detail::TryLock(file.get(), *lock)) return 0;
  if (mode == OpenMode::WriteOnly && ::ftruncate(file.get(), 0) != 0) return 0;
  return detail::RegisterOpenFile(std::move(file));
}

void CloseFile(FileNumber file) { detail::ForgetOpenFile(file); }

bool SeekToStart(FileNumber number) {
  auto file = detail::FindOpenFile(number);
  if (!file) return false;
  std::lock_guard lock(file->mutex);
  file->position = 0;
  return true;
}

Text ReadText(FileNumber number) {
  auto file = detail::FindOpenFile(number);
  if (!file) return {};
  std::lock_guard lock(file->mutex);
  std::string rest;
  std::array<char, kMoveBlockBytes> chunk{};
  for (;;) {
    const ssize_t got = detail::ReadAt(file->file.get(), file->position + static_cast<off_t>(rest.size()),
                                       chunk.data(), chunk.size());
    if (got <= 0) break;
    rest.append(chunk.data(), static_cast<std::size_t>(got));
  }
  const ScanStop stop = ScanUnits(rest.data(), rest.size(), false, EndsReadText);
  rest.resize(stop.length);
  file->position += static_cast<off_t>(stop.length);
  return Text::FromBytesUpToZero(rest);
}

Text ReadLine(FileNumber number) {
  auto file = detail::FindOpenFile(number);
  if (!file) return {};
  std::lock_guard lock(file->mutex);
  std::string line;
  std::array<char, kLineChunkBytes> chunk{};
  off_t position = file->position;
  for (;;) {
    const ssize_t got = detail::ReadAt(file->file.get(), position, chunk.data(), chunk.size());
    if (got <= 0) break;  // end of file, or a read error: the line so far
    const auto size = static_cast<std::size_t>(got);
    const ScanStop stop = ScanUnits(chunk.data(), size, size == chunk.size(), EndsLine);
    line.append(chunk.data(), stop.length);
    position += static_cast<off_t>(stop.length);
    if (stop.atTerminator) {
      if (chunk[stop.length] == '\n') ++position;  // an LF is consumed, 0 and 0x1A are not
      break;
    }
    if (size < chunk.size()) break;
  }
  file->position = position;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return Text::FromBytesUpToZero(line);
}

bool WriteText(FileNumber number, const Text& text) {
  auto file = detail::FindOpenFile(number);
  if (!file) return false;
  std::lock_guard lock(file->mutex);
  if (!detail::WriteAt(file->file.get(), file->position, text.str().data(), text.str().size())) {
    return false;  // the position stays where the write began
  }
  file->position += static_cast<off_t>(text.str().size());
  return true;
}

bool InsertLine(FileNumber number, const Text& line) {
  auto file = detail::FindOpenFile(number);
  if (!file) return false;
  std::lock_guard lock(file->mutex);
  const int fd = file->file.get();
  const std::string inserted = line.str() + "\r\n";
  const auto shift = static_cast<off_t>(inserted.size());
  const off_t start = file->position;
  const off_t end = detail::FileSize(fd);
  if (end < 0) return false;

  // Move the tail toward the end, last block first, so that no byte is
  // overwritten before it has been moved.
  std::vector<char> block(kMoveBlockBytes);
  for (off_t blockEnd = end; blockEnd > start;) {
    const auto count = static_cast<std::size_t>(std::min<off_t>(blockEnd - start, kMoveBlockBytes));
    const off_t blockStart = blockEnd - static_cast<off_t>(count);
    if (detail::ReadAt(fd, blockStart, block.data(), count) != static_cast<ssize_t>(count) ||
        !detail::WriteAt(fd, blockStart + shift, block.data(), count)) {
      return false;
    }
    blockEnd = blockStart;
  }
  if (!detail::WriteAt(fd, start, inserted.data(), inserted.size())) return false;
  file->position = start + shift;
  return true;
}

Bytes ReadWholeFile(const Text& path) {
  if (path.empty()) return {};
  FileDescriptor file = detail::OpenRegularFile(path.str(), O_RDONLY);
  if (!file.valid() || !detail::TryLock(file.get(), LockKind::Shared)) return {};
  std::string contents;
  if (const off_t size = detail::FileSize(file.get()); size > 0) {
    contents.reserve(static_cast<std::size_t>(size));
  }
  std::array<char, 65536> chunk{};
  for (;;) {
    const ssize_t got = detail::ReadAt(file.get(), static_cast<off_t>(contents.size()), chunk.data(),
                                       chunk.size());
    if (got <= 0) break;
    contents.append(chunk.data(), static_cast<std::size_t>(got));
  }
  return Bytes(std::move(contents));
}

bool WriteWholeFile(const Text& path, const Bytes& bytes) {
  return detail::WriteThenRename(path.str(), bytes.data().data(), bytes.size(), /*respectLocks=*/true);
}

bool PathNamesOpenFile(const Text& path, FileNumber number) {
  auto file = detail::FindOpenFile(number);
  if (!file || path.empty()) return false;
  struct stat open {};
  struct stat named {};
  return ::fstat(file->file.get(), &open) == 0 && ::stat(path.c_str(), &named) == 0 &&
         open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

bool ReplaceOpenFile(FileNumber number, const Text& path, const Bytes& bytes) {
  // Only the holder of the file now at `path` may replace it: a file that
  // another writer has already renamed into place is left alone.
  if (!PathNamesOpenFile(path, number)) return false;
  return detail::WriteThenRename(path.str(), bytes.data().data(), bytes.size(), /*respectLocks=*/false);
}

bool CreateFolder(const Text& path) {
  if (path.empty()) return false;
  return ::mkdir(path.c_str(), 0777) == 0;
}

void PauseMs(int milliseconds) {
  if (milliseconds <= 0) return;
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

}  // namespace lumivex
