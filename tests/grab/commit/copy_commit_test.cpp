#include "grab/commit/copy_commit.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "grab/run/memory_controls.h"
#include "grab/run/save_locations.h"
#include "support/temp_dir.h"

namespace lumivex {
namespace {

namespace fs = std::filesystem;
using test::FolderEntries;
using test::TempDir;

// A copy replaces the older one whole, and until it commits nothing of it
// stands under the final names.
TEST(CopyCommitTest, ReplacesTheOlderCopyWholeOnlyAtCommit) {
  TempDir folder;
  folder.Write("copy.html", "older page");
  folder.Write("copydata/stale.png", "older");
  const Text page(folder.File("copy.html").c_str());
  const std::vector<std::string> before = FolderEntries(folder.path());
  MemoryControls controls;
  {
    CopyCommit commit(page, DeriveSaveLocations(page));
    ASSERT_EQ(commit.Begin(controls), CopyCommit::Start::staged);
    test::WriteFileContents(commit.StagedPagePath().str(), "new page");
    fs::create_directory(DataPath(commit.StagedLocations()).str());
    test::WriteFileContents(DataPath(commit.StagedLocations()).str() + "new.png", "new");
    EXPECT_EQ(commit.FinalPathOf(Text((DataPath(commit.StagedLocations()).str() + "new.png").c_str())).str(),
              folder.File("copydata/new.png"));
    EXPECT_EQ(folder.Read("copy.html"), "older page");
    EXPECT_EQ(FolderEntries(folder.File("copydata")), std::vector<std::string>{"stale.png"});
    ASSERT_TRUE(commit.Commit());
  }
  EXPECT_EQ(FolderEntries(folder.path()), before);  // no staging folder or lock file left
  EXPECT_EQ(folder.Read("copy.html"), "new page");
  EXPECT_EQ(FolderEntries(folder.File("copydata")), std::vector<std::string>{"new.png"});

  // A copy that never commits leaves the one in place as it was.
  {
    CopyCommit commit(page, DeriveSaveLocations(page));
    ASSERT_EQ(commit.Begin(controls), CopyCommit::Start::staged);
    test::WriteFileContents(commit.StagedPagePath().str(), "abandoned");
  }
  EXPECT_EQ(FolderEntries(folder.path()), before);
  EXPECT_EQ(folder.Read("copy.html"), "new page");
}

}  // namespace
}  // namespace lumivex
