// TEMPORARY (replaced by the fetch branch): a one-at-a-time FetchSession over FetchUrl.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <deque>
#include <map>
#include <string>

#include "primitives/fetch_session.h"
#include "primitives/files.h"

namespace lumivex {

// The name ends in ".lumivex-XXXXXX.part". mkstemps fills the six X in place, leaving the
// 5-character ".part" suffix alone, and creates the file exclusively.
Text CreateTemporaryFile(const Text& folder) {
  std::string pattern = folder.str();
  if (!pattern.empty() && pattern.back() != '/') pattern += '/';
  pattern += ".lumivex-XXXXXX.part";
  const int fd = mkstemps(pattern.data(), 5);
  if (fd < 0) return {};
  // Only the name is returned: the file stays on disk, empty, until it is written, committed or
  // discarded.
  close(fd);
  return Text::FromBytesUpToZero(pattern);
}
bool CommitTemporaryFile(const Text& temporaryPath, const Text& target) {
  // On a failed rename, the temporary file is removed, so the caller never has to discard it.
  const bool ok = std::rename(temporaryPath.c_str(), target.c_str()) == 0;
  if (!ok) std::remove(temporaryPath.c_str());
  return ok;
}
void DiscardTemporaryFile(const Text& temporaryPath) { std::remove(temporaryPath.c_str()); }
bool IsRealFolder(const Text& path) {
  struct stat info {};
  std::string p = path.str();
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  return lstat(p.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

struct FetchSession::State {
  struct Job { Text url, folder; FetchSettings settings; };
  std::map<FetchId, Job> jobs;
  std::deque<FetchId> queue;
  std::map<FetchId, FetchedFile> done;
  FetchId next = 1;
};

FetchSession::FetchSession(FetchLimits) : state_(std::make_unique<State>()) {}
FetchSession::~FetchSession() {
  // Finished files that were never taken are removed along with the session.
  for (auto& [id, file] : state_->done) if (!file.temporaryPath.empty()) DiscardTemporaryFile(file.temporaryPath);
}
FetchId FetchSession::Queue(const Text& url, const Text& folder, const FetchSettings& settings) {
  const FetchId id = state_->next++;
  state_->jobs[id] = {url, folder, settings};
  state_->queue.push_back(id);
  return id;
}
void FetchSession::Prioritise(FetchId id) {
  // Moves a still-queued id to the front; an id already fetched or unknown is left alone.
  for (auto it = state_->queue.begin(); it != state_->queue.end(); ++it) {
    if (*it == id) { state_->queue.erase(it); state_->queue.push_front(id); return; }
  }
}
void FetchSession::Cancel(FetchId id) {
  // Only a queued id is cancelled; it is recorded as finished with FetchError::Cancelled and no
  // file.
  for (auto it = state_->queue.begin(); it != state_->queue.end(); ++it) {
    if (*it == id) { state_->queue.erase(it); FetchedFile f; f.error = FetchError::Cancelled; state_->done[id] = f; return; }
  }
}
std::optional<FetchId> FetchSession::WaitForNext() {
  // Fetches run one at a time inside this call, which blocks until FetchUrl returns; an empty
  // queue returns at once.
  if (state_->queue.empty()) return std::nullopt;
  const FetchId id = state_->queue.front();
  state_->queue.pop_front();
  const State::Job& job = state_->jobs[id];
  FetchSettings settings = job.settings;
  const FetchResult result = FetchUrl(job.url, settings);
  FetchedFile file;
  file.status = result.status;
  file.finalUrl = result.finalUrl;
  file.error = result.error;
  // A failed fetch or an empty body gives no file; a failed write clears the path and reports
  // FetchError::Other.
  if (result.Succeeded() && !result.body.empty()) {
    file.temporaryPath = CreateTemporaryFile(job.folder);
    if (!file.temporaryPath.empty() && WriteWholeFile(file.temporaryPath, result.body)) {
      file.size = result.body.size();
    } else {
      file.temporaryPath = {};
      file.error = FetchError::Other;
    }
  }
  state_->done[id] = file;
  return id;
}
bool FetchSession::Finished(FetchId id) const { return state_->done.count(id) != 0; }
FetchedFile FetchSession::Take(FetchId id) {
  // An id that has not finished yields a default FetchedFile.
  FetchedFile file = state_->done[id];
  state_->done.erase(id);
  return file;
}

}  // namespace lumivex
