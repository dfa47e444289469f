#include "grab/commit/leftovers.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "grab/commit/path_lock.h"
#include "support/printers.h"
#include "support/temp_dir.h"

namespace lumivex {
namespace {

namespace fs = std::filesystem;
using test::FolderEntries;
using test::TempDir;

// The id of a process that has ended: what a killed run leaves in its names.
pid_t EndedProcessId() {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  int status = 0;
  ::waitpid(child, &status, 0);
  return child;
}

std::string Marker(const std::string& moves, const std::string& page, const std::string& data) {
  return moves + '\0' + page + '\0' + data + '\0';
}

std::vector<Text> ClearLeftovers(const TempDir& folder) {
  return RemoveLeftoversOfAbortedRuns(Text((folder.path() + "/").c_str()), "");
}

// How far a killed run had got, as the files it left show it. The folder
// holds an older copy: copy.html ("older page") and copydata/older.png.
struct KilledRun {
  const char* name;
  std::string owner;          // the page file name in the staging folder's name
  bool lockHeld;              // its run is alive: it holds the page's lock
  const char* marker;         // what the moves include; nullptr: killed before they began
  bool newDataStaged;         // the new data folder still in the staging folder
  bool olderDataSetAside;     // the older data folder in the staging folder
  bool newPageStaged;         // the new page still in the staging folder
  // After the next run's clean-up:
  const char* page;           // the page in place
  const char* dataFile;       // the one file of the data folder in place
  bool stagingLeft;
};

void MakeLeftover(const TempDir& folder, const KilledRun& row, const std::string& staging) {
  fs::create_directory(staging);
  const std::string inside = staging.substr(folder.path().size() + 1);
  if (row.marker) folder.Write(inside + "/.lumivex-commit", Marker(row.marker, "copy.html", "copydata"));
  if (row.newPageStaged) folder.Write(inside + "/copy.html", "new page");
  if (row.newDataStaged) folder.Write(inside + "/copydata/new.png", "new");
  if (row.olderDataSetAside) fs::rename(folder.File("copydata"), staging + "/.lumivex-older-data");
  // Moves the killed run had made already.
  if (row.marker && !row.newDataStaged) folder.Write("copydata/new.png", "new");
  if (row.marker && !row.newDataStaged && !row.newPageStaged) folder.Write("copy.html", "new page");
}

TEST(LeftoversTest, NextRunFinishesOrUndoesWhatAKilledRunLeft) {
  const KilledRun rows[] = {
      {"killed while fetching", "copy.html", false, nullptr, true, false, true, "older page", "older.png", false},
      {"killed with the older data set aside", "copy.html", false, "data", true, true, true, "older page",
       "older.png", false},
      {"killed before the page moved in", "copy.html", false, "data", false, true, true, "new page", "new.png",
       false},
      {"killed after the page moved in", "copy.html", false, "data", false, true, false, "new page", "new.png",
       false},
      // Between its moves: the page would follow the data folder if the run were dead.
      {"a live run is left alone", "copy.html", true, "data", false, true, true, "older page", "new.png", true},
      {"another page's killed run is cleared too", "other.html", false, nullptr, true, false, true, "older page",
       "older.png", false},
  };
  for (const KilledRun& row : rows) {
    SCOPED_TRACE(row.name);
    TempDir folder;
    folder.Write("copy.html", "older page");
    folder.Write("copydata/older.png", "older");
    const std::string staging = folder.File("." + row.owner + ".lumivex-" + std::to_string(EndedProcessId()) + "-1");
    MakeLeftover(folder, row, staging);
    PathLock liveRun(folder.File("." + row.owner + ".lumivex-lock"));
    if (row.lockHeld) {
      ASSERT_EQ(liveRun.TryTake(), PathLock::Attempt::taken);
    }

    EXPECT_EQ(ClearLeftovers(folder), std::vector<Text>{});

    EXPECT_EQ(folder.Read("copy.html"), row.page);
    EXPECT_EQ(FolderEntries(folder.File("copydata")), std::vector<std::string>{row.dataFile});
    EXPECT_EQ(fs::exists(staging), row.stagingLeft);
    EXPECT_EQ(fs::exists(folder.File("." + row.owner + ".lumivex-lock")), row.lockHeld) << "lock file";
  }
}

// Something of a staging folder's shape that a run did not leave, or cannot
// be shown to have left, in a folder holding copy.html, copydata/older.png
// and sibling.txt.
struct Planted {
  const char* name;
  std::function<std::string(const TempDir&)> plant;  // gives the planted entry's name
  bool repaired;  // cleared as a dead run's leftover; else left as it is
  bool reported;  // one status line naming it
  const char* page = "older page";
};

// A staging folder of copy.html from a dead run, holding `marker` and a
// "sibling.txt" of its own that a wrong move would put over the real one.
std::function<std::string(const TempDir&)> DeadRunWithMarker(std::string marker, pid_t pid = 0) {
  return [marker, pid](const TempDir& folder) {
    const std::string name = ".copy.html.lumivex-" + std::to_string(pid != 0 ? pid : EndedProcessId()) + "-1";
    folder.Write(name + "/.lumivex-commit", marker);
    folder.Write(name + "/sibling.txt", "planted");
    folder.Write(name + "/copy.html", "planted page");
    return name;
  };
}

TEST(LeftoversTest, ActsOnlyOnLeftoversProvablyOurs) {
  const Planted rows[] = {
      {"a marker naming a sibling file", DeadRunWithMarker(Marker("page", "sibling.txt", "siblingdata")), false,
       true},
      {"a marker naming another page's data folder", DeadRunWithMarker(Marker("data", "copy.html", "siblingdata")),
       false, true},
      {"a marker leading up and out", DeadRunWithMarker(Marker("page", "../copy.html", "copydata")), false, true},
      {"a marker with an absolute path", DeadRunWithMarker(Marker("page", "/tmp/copy.html", "copydata")), false,
       true},
      {"a marker of four fields", DeadRunWithMarker(Marker("page", "copy.html", "copydata") + "x" + '\0'), false,
       true},
      {"a huge sparse marker",
       [](const TempDir& folder) {
         const std::string name = ".copy.html.lumivex-" + std::to_string(EndedProcessId()) + "-1";
         folder.Write(name + "/.lumivex-commit", Marker("page", "copy.html", "copydata"));
         fs::resize_file(folder.File(name + "/.lumivex-commit"), std::uintmax_t{64} << 30);
         return name;
       },
       false, true},
      {"a marker that is a symbolic link",
       [](const TempDir& folder) {
         const std::string name = ".copy.html.lumivex-" + std::to_string(EndedProcessId()) + "-1";
         folder.Write("elsewhere", Marker("page", "copy.html", "copydata"));
         fs::create_directory(folder.File(name));
         fs::create_symlink(folder.File("elsewhere"), folder.File(name + "/.lumivex-commit"));
         return name;
       },
       false, true},
      {"a file named as a staging folder",
       [](const TempDir& folder) {
         const std::string name = ".copy.html.lumivex-" + std::to_string(EndedProcessId()) + "-1";
         folder.Write(name, "not a folder");
         return name;
       },
       false, true},
      {"a symbolic link named as a staging folder",
       [](const TempDir& folder) {
         const std::string name = ".copy.html.lumivex-" + std::to_string(EndedProcessId()) + "-1";
         folder.Write("target/keep.txt", "keep");
         fs::create_directory_symlink(folder.File("target"), folder.File(name));
         return name;
       },
       false, true},
      // Process ids are reused: a live process with a dead run's id proves nothing.
      {"a dead run whose id a live process has now", DeadRunWithMarker(Marker("page", "copy.html", "copydata"), 1),
       true, false, "planted page"},
      {"a name of another shape",
       [](const TempDir& folder) {
         folder.Write(".copy.html.lumivex-12x-1/copy.html", "planted page");
         return std::string(".copy.html.lumivex-12x-1");
       },
       false, false},
  };
  for (const Planted& row : rows) {
    SCOPED_TRACE(row.name);
    TempDir folder;
    folder.Write("copy.html", "older page");
    folder.Write("copydata/older.png", "older");
    folder.Write("sibling.txt", "sibling");
    const std::string planted = row.plant(folder);

    const std::vector<Text> lines = ClearLeftovers(folder);

    EXPECT_EQ(folder.Read("copy.html"), row.page);
    EXPECT_EQ(folder.Read("sibling.txt"), "sibling");
    EXPECT_EQ(FolderEntries(folder.File("copydata")), std::vector<std::string>{"older.png"});
    EXPECT_EQ(fs::exists(fs::symlink_status(folder.File(planted))), !row.repaired);
    ASSERT_EQ(lines.size(), row.reported ? 1u : 0u);
    if (row.reported) {
      EXPECT_NE(lines[0].str().find(folder.File(planted)), std::string::npos) << lines[0].str();
    }
    EXPECT_FALSE(fs::exists(folder.File(".copy.html.lumivex-lock")));
  }
}

TEST(LeftoversTest, TheRunHoldingAPagesLockClearsThatPagesStagingFolders) {
  TempDir folder;
  folder.Write("copy.html", "older page");
  folder.Write(".copy.html.lumivex-1-7/copy.html", "half");
  PathLock ours(folder.File(".copy.html.lumivex-lock"));
  ASSERT_EQ(ours.TryTake(), PathLock::Attempt::taken);

  EXPECT_EQ(RemoveLeftoversOfAbortedRuns(Text((folder.path() + "/").c_str()), "copy.html"), std::vector<Text>{});
  EXPECT_FALSE(fs::exists(folder.File(".copy.html.lumivex-1-7")));
  EXPECT_TRUE(fs::exists(folder.File(".copy.html.lumivex-lock"))) << "the holder's lock stays";
}

}  // namespace
}  // namespace lumivex
