// A copy built beside its final place and moved into place whole.
//
// A run takes its page path's lock (PathLock), then writes the page and its
// data folder into a hidden staging folder in the page's folder, named after
// the page with the run's process id in it:
//
//   <pageFolder>.<page file name>.lumivex-<pid>-<n>/<page file name>
//   <pageFolder>.<page file name>.lumivex-<pid>-<n>/<dataFolderName>
//
// The data folder keeps its final name inside the staging folder, so the links
// written into the page already name the final data folder. At the end the
// older data folder is moved into the staging folder, the new one moved into
// place, the page renamed over the older page, and the staging folder removed
// with the older data in it; then the lock is let go. A run that is killed
// before that leaves the older copy untouched; the next run into the same
// folder finds the staging folder of a run that holds no lock and clears it
// (leftovers.h), first finishing or undoing a move into place that the kill
// cut short (a marker file written before the first move tells the two apart
// and names the page and its data folder).
#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "grab/commit/path_lock.h"
#include "grab/run/job_state.h"
#include "grab/run/run_controls.h"

namespace lumivex {

class CopyCommit {
 public:
  // `mainPagePath` and `locations`: the copy's final place. `batchPage`: the
  // page is one of a batch, whose pages share one data folder: the commit
  // moves each staged file into it (over a file of the same name, which in a
  // batch holds the same address) rather than replacing the folder, and the
  // folder's leftovers are the batch's to clear, once before its first page
  // (a scan of the folder for every page would cost a batch of N pages N²).
  CopyCommit(const Text& mainPagePath, const SaveLocations& locations, bool batchPage = false);
  // Without a successful Commit: removes the staging folder, so the older
  // copy stays as it was. Lets go of the lock last.
  ~CopyCommit();
  CopyCommit(const CopyCommit&) = delete;
  CopyCommit& operator=(const CopyCommit&) = delete;

  enum class Start {
    staged,
    notStaged,      // no staging folder could be made (a missing or read-only page folder)
    waitedTooLong,  // another run still held the path after `lockWait`
    givenUp,        // `giveUp` ended the wait (a stop, the run's time)
  };
  // Takes the path's lock, waiting while another run holds it (saying so
  // once: "等待另一个运行完成：<path>"), clears what dead runs left in the
  // page's folder (a status line for each leftover it leaves alone), and
  // creates the staging folder. Unless staged, the staged paths lead nowhere.
  Start Begin(RunControls& controls, std::chrono::milliseconds lockWait = std::chrono::hours(1),
              const std::function<bool()>& giveUp = {});

  // Where the run writes the page, and its locations: the staging folder as
  // page folder, the data folder name unchanged.
  const Text& StagedPagePath() const { return stagedPagePath_; }
  const SaveLocations& StagedLocations() const { return staged_; }
  const Text& StagingFolder() const { return stagingFolder_; }
  // The final path of a file written under the staging folder; other paths as given.
  Text FinalPathOf(const Text& stagedPath) const;

  // False when the final data folder exists but is no real folder (a file, a
  // symbolic link): the run must not replace it and saves no resources.
  bool DataFolderReplaceable() const;

  // Whether anything stands at the page's final path: an older copy that a
  // run cut short must leave as it is.
  bool OlderCopyStands() const;

  // Moves the staged page into place, and the staged data folder too when
  // there is one, each replacing the older one whole. False, with the older
  // copy back in place, when a move fails. `betweenMoves` is called after the
  // data folder's move and before the page's (tests pause there).
  bool Commit(const std::function<void()>& betweenMoves = {});

 private:
  Text finalPagePath_;
  SaveLocations final_;
  std::string pageFileName_;
  bool batchPage_;
  PathLock lock_;  // held from Begin until the commit object goes
  Text stagingFolder_;  // with its trailing "/"; empty until Begin succeeded
  Text stagedPagePath_;
  SaveLocations staged_;
  bool committed_ = false;
};

}  // namespace lumivex
