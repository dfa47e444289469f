#include "grab/commit/copy_commit.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "primitives/files/files.h"
#include "primitives/text/ascii.h"

namespace lumivex {
namespace {

namespace fs = std::filesystem;

// Inside the staging folder: the marker written before the first move into
// place (what the moves include, "data" or "page", then the page's file name
// and the data folder's name, each ended by a zero byte, which no file name
// holds), and the older data folder while it is set aside.
constexpr const char* kMarkerName = ".lumivex-commit";
constexpr const char* kOlderDataName = ".lumivex-older-data";
// Long page names are cut so that the staging folder's name stays within
// the 255 bytes a file name may have.
constexpr std::size_t kLongestNamePart = 200;

std::atomic<unsigned> stagingNumber{0};

std::string WithoutSlash(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

std::string FileNameOf(const Text& mainPagePath, const SaveLocations& locations) {
  return mainPagePath.str().substr(locations.pageFolder.str().size());
}

// ".<page file name>.lumivex-": every staging folder of one place begins so.
std::string StagingPrefix(const Text& mainPagePath, const SaveLocations& locations) {
  return "." + FileNameOf(mainPagePath, locations).substr(0, kLongestNamePart) + ".lumivex-";
}

bool Exists(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0;
}

bool IsDirectory(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool Rename(const std::string& from, const std::string& to) { return ::rename(from.c_str(), to.c_str()) == 0; }

// Puts what was written under `path` on the disk, and the folder's entries,
// so that a power cut after the moves that follow finds whole files behind
// them. One call for the file system rather than one per file.
void MakeDurable(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::syncfs(fd);
  ::close(fd);
}

void RemoveTree(const std::string& path) {
  std::error_code error;
  fs::remove_all(path, error);  // never follows a symbolic link
}

// Digits at `at` up to `end`, read as a number; -1 when there are none or
// something else stands there.
long long NumberIn(const std::string& text, std::size_t at, std::size_t end) {
  if (at >= end || end - at > 12) return -1;
  long long number = 0;
  for (; at < end; ++at) {
    if (!ascii::IsDigit(text[at])) return -1;
    number = number * 10 + (text[at] - '0');
  }
  return number;
}

// The process id in the name of a staging folder, ".<page>.lumivex-<pid>-<n>";
// 0 when the name is no staging folder's.
pid_t ProcessIdIn(const std::string& name) {
  const std::size_t tag = name.rfind(".lumivex-");
  if (name.empty() || name[0] != '.' || tag == std::string::npos || tag == 0) return 0;
  const std::size_t pidAt = tag + std::char_traits<char>::length(".lumivex-");
  const std::size_t dash = name.find('-', pidAt);
  if (dash == std::string::npos || NumberIn(name, dash + 1, name.size()) < 0) return 0;
  const long long pid = NumberIn(name, pidAt, dash);
  return pid > 0 && pid <= 0x3fffffff ? static_cast<pid_t>(pid) : 0;
}

// The marker's three fields; empty when there is no marker or it is not whole.
std::vector<std::string> MarkerFields(const std::string& staging) {
  const std::string marker = ReadWholeFile(Text::FromBytesUpToZero(staging + "/" + kMarkerName)).Release();
  std::vector<std::string> fields;
  for (std::size_t at = 0; at < marker.size();) {
    const std::size_t end = marker.find('\0', at);
    if (end == std::string::npos) return {};
    fields.push_back(marker.substr(at, end - at));
    at = end + 1;
  }
  if (fields.size() != 3) return {};
  // Plain names in the folder, nothing that leads out of it.
  for (std::size_t i = 1; i < 3; ++i) {
    if (fields[i].empty() || fields[i] == "." || fields[i] == ".." || fields[i].find('/') != std::string::npos) {
      return {};
    }
  }
  return fields;
}

Text DataPath(const SaveLocations& locations) { return ConcatText(locations.pageFolder, locations.dataFolderName); }

bool ProcessIsGone(pid_t pid) { return pid != ::getpid() && ::kill(pid, 0) != 0 && errno == ESRCH; }

// A staging folder whose run was killed: puts back what its moves had
// reached, then removes it. Before the marker nothing final was touched; with
// it, the new data folder still staged means the older one goes back, else
// the page follows the data folder it belongs to.
void RecoverAndRemove(const std::string& folder, const std::string& staging) {
  const std::vector<std::string> marker = MarkerFields(staging);
  if (!marker.empty()) {
    const std::string& pageName = marker[1];
    const std::string& dataName = marker[2];
    const bool withData = marker[0] == "data";
    if (withData && IsDirectory(staging + "/" + dataName)) {
      if (IsDirectory(staging + "/" + kOlderDataName) && !Exists(folder + dataName)) {
        Rename(staging + "/" + kOlderDataName, folder + dataName);
      }
    } else if (Exists(staging + "/" + pageName)) {
      Rename(staging + "/" + pageName, folder + pageName);
    }
  }
  RemoveTree(staging);
}

}  // namespace

void RemoveLeftoversOfAbortedRuns(const Text& pageFolder) {
  const std::string folder = pageFolder.empty() ? "./" : pageFolder.str();
  std::error_code error;
  for (fs::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
    const pid_t pid = ProcessIdIn(entry->path().filename().string());
    if (pid <= 0 || !ProcessIsGone(pid)) continue;
    const std::string staging = entry->path().string();
    if (IsDirectory(staging)) {
      RecoverAndRemove(folder, staging);
    } else {
      RemoveTree(staging);
    }
  }
}

CopyCommit::CopyCommit(const Text& mainPagePath, const SaveLocations& locations)
    : finalPagePath_(mainPagePath), final_(locations) {
  RemoveLeftoversOfAbortedRuns(final_.pageFolder);
}

CopyCommit::~CopyCommit() {
  if (!committed_ && !stagingFolder_.empty()) RemoveTree(WithoutSlash(stagingFolder_.str()));
}

bool CopyCommit::Begin() {
  const std::string prefix = final_.pageFolder.str() + StagingPrefix(finalPagePath_, final_) +
                             std::to_string(::getpid()) + "-";
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string staging = prefix + std::to_string(++stagingNumber);
    if (::mkdir(staging.c_str(), 0755) == 0) {
      stagingFolder_ = Text::FromBytesUpToZero(staging + "/");
      break;
    }
    if (errno != EEXIST) break;
  }
  if (stagingFolder_.empty()) return false;
  stagedPagePath_ = ConcatText(stagingFolder_, Text::FromBytesUpToZero(FileNameOf(finalPagePath_, final_)));
  staged_ = SaveLocations{stagingFolder_, final_.dataFolderName};
  return true;
}

Text CopyCommit::FinalPathOf(const Text& stagedPath) const {
  const std::string& staging = stagingFolder_.str();
  if (staging.empty() || stagedPath.str().compare(0, staging.size(), staging) != 0) return stagedPath;
  return Text::FromBytesUpToZero(final_.pageFolder.str() + stagedPath.str().substr(staging.size()));
}

bool CopyCommit::DataFolderReplaceable() const {
  const Text dataPath = DataPath(final_);
  return !Exists(WithoutSlash(dataPath.str())) || IsRealFolder(dataPath);
}

bool CopyCommit::Commit() {
  if (stagingFolder_.empty() || !Exists(stagedPagePath_.str())) return false;
  const std::string staging = WithoutSlash(stagingFolder_.str());
  const std::string stagedData = WithoutSlash(DataPath(staged_).str());
  const std::string finalData = WithoutSlash(DataPath(final_).str());
  const std::string olderData = staging + "/" + kOlderDataName;
  const bool withData = IsDirectory(stagedData) && DataFolderReplaceable();
  MakeDurable(staging);
  const std::string marker = std::string(withData ? "data" : "page") + '\0' +
                             FileNameOf(finalPagePath_, final_) + '\0' +
                             WithoutSlash(final_.dataFolderName.str()) + '\0';
  if (!WriteWholeFile(Text::FromBytesUpToZero(staging + "/" + kMarkerName), Bytes(marker))) {
    return false;
  }
  MakeDurable(staging);

  // The data folder first, then the page: from the page's rename on, the new
  // copy is whole under the final names.
  const bool olderSetAside = withData && Exists(finalData);
  if (olderSetAside && !Rename(finalData, olderData)) return false;
  if (withData && !Rename(stagedData, finalData)) {
    if (olderSetAside) Rename(olderData, finalData);
    return false;
  }
  if (!CommitTemporaryFile(stagedPagePath_, finalPagePath_)) {
    if (withData) Rename(finalData, stagedData);
    if (olderSetAside) Rename(olderData, finalData);
    return false;
  }
  committed_ = true;
  MakeDurable(staging);
  RemoveTree(staging);
  return true;
}

}  // namespace lumivex
