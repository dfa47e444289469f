// A copy built beside its final place and moved into place whole.
//
// A run writes the page and its data folder into a hidden staging folder in
// the page's folder, named after the page with the run's process id in it:
//
//   <pageFolder>.<page file name>.lumivex-<pid>-<n>/<page file name>
//   <pageFolder>.<page file name>.lumivex-<pid>-<n>/<dataFolderName>
//
// The data folder keeps its final name inside the staging folder, so the links
// written into the page already name the final data folder. At the end the
// older data folder is moved into the staging folder, the new one moved into
// place, the page renamed over the older page, and the staging folder removed
// with the older data in it. A run that is killed before that leaves the
// older copy untouched; the next run into the same folder finds the staging
// folder of a process that is gone and removes it, first finishing or undoing
// a move into place that the kill cut short (a marker file written before the
// first move tells the two apart and names the page and its data folder).
#pragma once

#include "grab/run/job_state.h"

namespace lumivex {

class CopyCommit {
 public:
  // `mainPagePath` and `locations`: the copy's final place. Removes what runs
  // into the same place left behind when they were killed.
  CopyCommit(const Text& mainPagePath, const SaveLocations& locations);
  // Without a successful Commit: removes the staging folder, so the older
  // copy stays as it was.
  ~CopyCommit();
  CopyCommit(const CopyCommit&) = delete;
  CopyCommit& operator=(const CopyCommit&) = delete;

  // Creates the staging folder; false when it cannot be made (a missing or
  // read-only page folder), and then the staged paths lead nowhere.
  bool Begin();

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

  // Moves the staged page into place, and the staged data folder too when
  // there is one, each replacing the older one whole. False, with the older
  // copy back in place, when a move fails.
  bool Commit();

 private:
  Text finalPagePath_;
  SaveLocations final_;
  Text stagingFolder_;  // with its trailing "/"; empty until Begin succeeded
  Text stagedPagePath_;
  SaveLocations staged_;
  bool committed_ = false;
};

// Removes the staging folders in `pageFolder` whose process is gone,
// finishing or undoing their move into place as their marker tells. Staging
// folders of live processes are left alone.
void RemoveLeftoversOfAbortedRuns(const Text& pageFolder);

}  // namespace lumivex
