#include "grab/commit/copy_commit.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "grab/run/save_locations.h"
#include "support/temp_dir.h"

namespace lumivex {
namespace {

namespace fs = std::filesystem;
using test::FolderEntries;
using test::ReadFileContents;
using test::TempDir;

// The id of a process that has ended: what a killed run leaves in its names.
pid_t EndedProcessId() {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  int status = 0;
  ::waitpid(child, &status, 0);
  return child;
}

// How far a killed run had got, as the files it left show it. The folder
// holds an older copy: copy.html ("older page") and copydata/older.png.
struct Leftover {
  const char* name;
  std::string owner;          // the page file name in the staging folder's name
  bool ownerAlive;            // the process id is a live one (this test's)
  const char* marker;         // what the moves include; nullptr: killed before they began
  bool newDataStaged;         // the new data folder still in the staging folder
  bool olderDataSetAside;     // the older data folder in the staging folder
  bool newPageStaged;         // the new page still in the staging folder
  // After the next run's clean-up:
  const char* page;           // the page in place
  const char* dataFile;       // the one file of the data folder in place
  bool stagingLeft;
};

void MakeLeftover(const TempDir& folder, const Leftover& row, const std::string& staging) {
  fs::create_directory(staging);
  const std::string inside = staging.substr(folder.path().size() + 1);
  if (row.marker) {
    folder.Write(inside + "/.lumivex-commit", row.marker + std::string(1, '\0') + "copy.html" + '\0' + "copydata" + '\0');
  }
  if (row.newPageStaged) folder.Write(inside + "/copy.html", "new page");
  if (row.newDataStaged) folder.Write(inside + "/copydata/new.png", "new");
  if (row.olderDataSetAside) fs::rename(folder.File("copydata"), staging + "/.lumivex-older-data");
  // Moves the killed run had made already.
  if (row.marker && !row.newDataStaged) folder.Write("copydata/new.png", "new");
  if (row.marker && !row.newDataStaged && !row.newPageStaged) folder.Write("copy.html", "new page");
}

TEST(CopyCommitTest, NextRunFinishesOrUndoesWhatAKilledRunLeft) {
  const Leftover rows[] = {
      {"killed while fetching", "copy.html", false, nullptr, true, false, true, "older page", "older.png", false},
      {"killed with the older data set aside", "copy.html", false, "data", true, true, true, "older page",
       "older.png", false},
      {"killed before the page moved in", "copy.html", false, "data", false, true, true, "new page", "new.png",
       false},
      {"killed after the page moved in", "copy.html", false, "data", false, true, false, "new page", "new.png",
       false},
      {"a live run is left alone", "copy.html", true, nullptr, true, false, true, "older page", "older.png", true},
      {"another page's killed run is cleared too", "other.html", false, nullptr, true, false, true, "older page",
       "older.png", false},
  };
  for (const Leftover& row : rows) {
    SCOPED_TRACE(row.name);
    TempDir folder;
    folder.Write("copy.html", "older page");
    folder.Write("copydata/older.png", "older");
    const pid_t pid = row.ownerAlive ? ::getpid() : EndedProcessId();
    const std::string staging = folder.File("." + row.owner + ".lumivex-" + std::to_string(pid) + "-1");
    MakeLeftover(folder, row, staging);

    RemoveLeftoversOfAbortedRuns(Text((folder.path() + "/").c_str()));

    EXPECT_EQ(folder.Read("copy.html"), row.page);
    EXPECT_EQ(FolderEntries(folder.File("copydata")), std::vector<std::string>{row.dataFile});
    EXPECT_EQ(fs::exists(staging), row.stagingLeft);
  }
}

// A copy replaces the older one whole, and until it commits nothing of it
// stands under the final names.
TEST(CopyCommitTest, ReplacesTheOlderCopyWholeOnlyAtCommit) {
  TempDir folder;
  folder.Write("copy.html", "older page");
  folder.Write("copydata/stale.png", "older");
  const Text page(folder.File("copy.html").c_str());
  const std::vector<std::string> before = FolderEntries(folder.path());
  {
    CopyCommit commit(page, DeriveSaveLocations(page));
    ASSERT_TRUE(commit.Begin());
    test::WriteFileContents(commit.StagedPagePath().str(), "new page");
    fs::create_directory(DataPath(commit.StagedLocations()).str());
    test::WriteFileContents(DataPath(commit.StagedLocations()).str() + "new.png", "new");
    EXPECT_EQ(commit.FinalPathOf(Text((DataPath(commit.StagedLocations()).str() + "new.png").c_str())).str(),
              folder.File("copydata/new.png"));
    EXPECT_EQ(folder.Read("copy.html"), "older page");
    EXPECT_EQ(FolderEntries(folder.File("copydata")), std::vector<std::string>{"stale.png"});
    ASSERT_TRUE(commit.Commit());
  }
  EXPECT_EQ(FolderEntries(folder.path()), before);  // no staging folder left
  EXPECT_EQ(folder.Read("copy.html"), "new page");
  EXPECT_EQ(FolderEntries(folder.File("copydata")), std::vector<std::string>{"new.png"});

  // A copy that never commits leaves the one in place as it was.
  {
    CopyCommit commit(page, DeriveSaveLocations(page));
    ASSERT_TRUE(commit.Begin());
    test::WriteFileContents(commit.StagedPagePath().str(), "abandoned");
  }
  EXPECT_EQ(FolderEntries(folder.path()), before);
  EXPECT_EQ(folder.Read("copy.html"), "new page");
}

}  // namespace
}  // namespace lumivex
