#include "grab/commit/copy_commit.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <string>

#include "grab/commit/durable_files.h"
#include "grab/commit/leftovers.h"
#include "grab/commit/staging_names.h"
#include "grab/run/save_locations.h"
#include "grab/run/status_texts.h"
#include "primitives/files/files.h"
#include "primitives/text/ascii.h"

namespace lumivex {
namespace {

namespace fs = std::filesystem;

std::atomic<unsigned> stagingNumber{0};

std::string WithoutSlash(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

std::string FileNameOf(const Text& mainPagePath, const SaveLocations& locations) {
  return mainPagePath.str().substr(locations.pageFolder.str().size());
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

// Every file of the flat folder `from` renamed into `to` (made when missing),
// each over a file of its name. False at the first that cannot be moved; the
// files moved before it stay, each whole.
bool MergeFolderInto(const std::string& from, const std::string& to) {
  if (::mkdir(to.c_str(), 0755) != 0 && errno != EEXIST) return false;
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator(from, error)) {
    const std::string name = entry.path().filename().string();
    if (!Rename(from + "/" + name, to + "/" + name)) return false;
  }
  return !error;
}

void RemoveTree(const std::string& path) {
  std::error_code error;
  fs::remove_all(path, error);  // never follows a symbolic link
}

}  // namespace

CopyCommit::CopyCommit(const Text& mainPagePath, const SaveLocations& locations, bool batchPage)
    : finalPagePath_(mainPagePath),
      final_(locations),
      pageFileName_(FileNameOf(mainPagePath, locations)),
      batchPage_(batchPage),
      lock_(final_.pageFolder.str() + LockFileName(pageFileName_)) {}

CopyCommit::~CopyCommit() {
  if (!committed_ && !stagingFolder_.empty()) RemoveTree(WithoutSlash(stagingFolder_.str()));
}

CopyCommit::Start CopyCommit::Begin(RunControls& controls, std::chrono::milliseconds lockWait,
                                    const std::function<bool()>& giveUp) {
  const auto sayWaiting = [&] { AppendStatus(controls, ConcatText(status::kWaitingForOtherRun, finalPagePath_)); };
  switch (lock_.Take(lockWait, giveUp, sayWaiting)) {
    case PathLock::Wait::taken: break;
    // No lock file can be made where the page goes, and so no staging
    // folder either: the run fails at its first write, as it would anyway.
    case PathLock::Wait::noLockFile: break;
    case PathLock::Wait::tooLong: return Start::waitedTooLong;
    case PathLock::Wait::givenUp: return Start::givenUp;
  }
  const std::string heldPage = lock_.Held() ? pageFileName_ : std::string();
  if (!batchPage_) {
    for (const Text& line : RemoveLeftoversOfAbortedRuns(final_.pageFolder, heldPage)) AppendStatus(controls, line);
  }

  const std::string folder = final_.pageFolder.str();
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string staging = folder + StagingFolderName(pageFileName_, ::getpid(), ++stagingNumber);
    if (::mkdir(staging.c_str(), 0755) == 0) {
      stagingFolder_ = Text::FromBytesUpToZero(staging + "/");
      break;
    }
    if (errno != EEXIST) break;
  }
  if (stagingFolder_.empty()) return Start::notStaged;
  stagedPagePath_ = ConcatText(stagingFolder_, Text::FromBytesUpToZero(pageFileName_));
  staged_ = SaveLocations{stagingFolder_, final_.dataFolderName};
  return Start::staged;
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

bool CopyCommit::OlderCopyStands() const { return Exists(finalPagePath_.str()); }

bool CopyCommit::Commit(const std::function<void()>& betweenMoves) {
  if (stagingFolder_.empty() || !Exists(stagedPagePath_.str())) return false;
  const std::string staging = WithoutSlash(stagingFolder_.str());
  const std::string stagedData = WithoutSlash(DataPath(staged_).str());
  const std::string finalData = WithoutSlash(DataPath(final_).str());
  const std::string olderData = staging + "/" + kOlderDataName;
  const bool staged = IsDirectory(stagedData) && DataFolderReplaceable();
  // A shared data folder is never set aside: its files are merged in first,
  // and only the page moves as a whole.
  const bool withData = staged && !batchPage_;
  // Over an older copy (or into a data folder other pages share), each move
  // below must find whole files behind it after a power cut, and the marker
  // must not be on disk before what it lets the next run move into place: so
  // the staged files (their bytes and sizes) and folders (their entries) are
  // flushed first, then the marker and its entry. Only the files of this copy
  // are flushed, each with fdatasync, all at once: a flush of the whole file
  // system (syncfs) would also wait for whatever else is being written on it,
  // for as long as that takes. A first copy replaces nothing: a power cut can
  // cost it only itself, and it is not flushed, which would cost a few
  // milliseconds a megabyte.
  const bool replacesSomething = Exists(finalPagePath_.str()) || Exists(finalData);
  if (replacesSomething) MakeTreeDurable(staging);
  const std::string marker = MarkerText(withData, pageFileName_, WithoutSlash(final_.dataFolderName.str()));
  const std::string markerPath = staging + "/" + kMarkerName;
  if (!WriteWholeFile(Text::FromBytesUpToZero(markerPath), Bytes(marker))) {
    return false;
  }
  if (replacesSomething) MakeDurable({markerPath}, {staging});

  // The data folder first, then the page: from the page's rename on, the new
  // copy is whole under the final names.
  if (staged && batchPage_ && !MergeFolderInto(stagedData, finalData)) return false;
  const bool olderSetAside = withData && Exists(finalData);
  if (olderSetAside && !Rename(finalData, olderData)) return false;
  if (withData && !Rename(stagedData, finalData)) {
    if (olderSetAside) Rename(olderData, finalData);
    return false;
  }
  if (betweenMoves) betweenMoves();
  if (!CommitTemporaryFile(stagedPagePath_, finalPagePath_)) {
    if (withData) Rename(finalData, stagedData);
    if (olderSetAside) Rename(olderData, finalData);
    return false;
  }
  committed_ = true;
  // The moves are on disk (the entries of both folders they changed) before
  // the older data folder, set aside in the staging folder, goes.
  const std::string pageFolder = final_.pageFolder.empty() ? "." : final_.pageFolder.str();
  if (replacesSomething) MakeDurable({}, {pageFolder, staging});
  RemoveTree(staging);
  return true;
}

}  // namespace lumivex
