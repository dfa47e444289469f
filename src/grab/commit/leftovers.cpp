#include "grab/commit/leftovers.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <optional>

#include "grab/commit/path_lock.h"
#include "grab/commit/staging_names.h"
#include "grab/run/status_texts.h"

namespace lumivex {
namespace {

namespace fs = std::filesystem;

enum class Kind { missing, file, folder, other };

// What stands at `path`, the link itself when it is a symbolic link.
Kind KindAt(const std::string& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return Kind::missing;
  if (S_ISREG(info.st_mode)) return Kind::file;
  if (S_ISDIR(info.st_mode)) return Kind::folder;
  return Kind::other;
}

// The marker's bytes, read no further than a marker of ours can reach;
// nullopt when it is no plain file or is longer than that.
std::optional<std::string> MarkerBytes(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  struct stat info {};
  std::optional<std::string> bytes;
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size <= static_cast<off_t>(kLongestMarker)) {
    // The size may grow after the look: the reading stops past the cap all the same.
    std::string text;
    char buffer[1024];
    ssize_t got = 0;
    while (text.size() <= kLongestMarker && (got = ::read(fd, buffer, sizeof buffer)) > 0) {
      text.append(buffer, static_cast<std::size_t>(got));
    }
    if (got == 0 && text.size() <= kLongestMarker) bytes = std::move(text);
  }
  ::close(fd);
  return bytes;
}

bool Rename(const std::string& from, const std::string& to) { return ::rename(from.c_str(), to.c_str()) == 0; }

// Puts back what the moves of a dead run had reached. With the new data
// folder still staged, the older one goes back; else the page follows the
// data folder it belongs to.
void FinishOrUndoMoves(const std::string& folder, const std::string& staging, const MarkerFields& marker) {
  const std::string stagedPage = staging + "/" + marker.pageFileName;
  const std::string olderData = staging + "/" + kOlderDataName;
  const std::string finalData = folder + marker.dataFolderName;
  if (marker.withData && KindAt(staging + "/" + marker.dataFolderName) == Kind::folder) {
    if (KindAt(olderData) == Kind::folder && KindAt(finalData) == Kind::missing) Rename(olderData, finalData);
  } else if (KindAt(stagedPage) == Kind::file) {
    Rename(stagedPage, folder + marker.pageFileName);
  }
}

// Recovers one staging folder whose run is over; false when it is not ours
// to touch.
bool Recover(const std::string& folder, const std::string& staging, const std::string& namePart) {
  if (KindAt(staging) != Kind::folder) return false;
  const std::string markerPath = staging + "/" + kMarkerName;
  if (KindAt(markerPath) != Kind::missing) {
    const std::optional<std::string> bytes = MarkerBytes(markerPath);
    const std::optional<MarkerFields> marker = bytes ? ReadMarker(*bytes, namePart) : std::nullopt;
    if (!marker) return false;
    FinishOrUndoMoves(folder, staging, *marker);
  }
  std::error_code error;
  fs::remove_all(staging, error);  // never follows a symbolic link
  return true;
}

}  // namespace

std::vector<Text> RemoveLeftoversOfAbortedRuns(const Text& pageFolder, const std::string& heldPageFileName) {
  const std::string folder = pageFolder.empty() ? "./" : pageFolder.str();
  const std::string heldPart = heldPageFileName.empty() ? "" : NamePartOf(heldPageFileName);
  std::vector<std::string> leftovers;
  std::error_code error;
  for (fs::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
    const std::string name = entry->path().filename().string();
    if (NamePartOfStagingFolder(name)) leftovers.push_back(name);
  }

  std::vector<Text> notOurs;
  for (const std::string& name : leftovers) {
    const std::string namePart = *NamePartOfStagingFolder(name);
    // Held while the folder is recovered, so that no run of that page stages meanwhile.
    PathLock lock(folder + LockFileName(namePart));
    if (namePart != heldPart && lock.TryTake() != PathLock::Attempt::taken) continue;  // a live run's
    if (!Recover(folder, folder + name, namePart)) {
      notOurs.push_back(ConcatText(status::kForeignLeftover, Text::FromBytesUpToZero(folder + name)));
    }
  }
  return notOurs;
}

}  // namespace lumivex
