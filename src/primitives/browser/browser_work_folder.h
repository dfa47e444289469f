// The browser's work folder (its profile, home, temporary files and log) in
// the temporary folder, and the folders of runs that were killed before they
// could remove theirs. A folder is known abandoned only by its lock: its
// owner holds an exclusive lock on "owner.lock" inside it for as long as it
// lives, and the kernel drops that lock when the owner dies, however it dies.
#pragma once

#include <string>

namespace lumivex::browser {

class BrowserWorkFolder {
 public:
  // Makes a fresh folder only we can enter under `root` and takes its lock;
  // `path()` is empty when that could not be done.
  explicit BrowserWorkFolder(const std::string& root);
  // Removes the folder, then lets its lock go.
  ~BrowserWorkFolder();
  BrowserWorkFolder(const BrowserWorkFolder&) = delete;
  BrowserWorkFolder& operator=(const BrowserWorkFolder&) = delete;

  const std::string& path() const { return path_; }

 private:
  std::string path_;
  int lockFd_ = -1;
};

// Removes the work folders under `root` whose owner is gone: a folder of ours
// by its name, a folder and not a link, owned by this user, whose lock can be
// taken. One without a lock file is left alone (its owner may be making it).
// Answers how many were removed.
int RemoveAbandonedWorkFolders(const std::string& root);

}  // namespace lumivex::browser
