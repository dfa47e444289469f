/*
 * Tests how a main page path splits into a page folder and a data folder name, and how a default
 * save path is numbered from a counter file in the home folder. DeriveSaveLocations works on plain
 * text, or reads the path from MemoryControls and writes into JobState and the controls' data
 * path. AssignDefaultSavePath reads the counter, offers index<N>.html and writes N+1 back.
 * ScopedHome gives each row its own home.
 */
#include "grab/save_locations.h"

#include <gtest/gtest.h>

#include "grab/memory_controls.h"
#include "primitives/files.h"
#include "support/scoped_env.h"

namespace lumivex {
namespace {

using test::ReadFileContents;
using test::ScopedHome;
using test::WriteFileContents;

TEST(DeriveSaveLocations, SplitsTheMainPagePath) {
  struct Case {
    const char* name;
    const char* path;
    const char* pageFolder;
    const char* dataFolderName;
  };
  // The data folder name is the file name up to its first dot plus "data/", so "my.page.htm" gives
  // "mydata/". A name with no dot, or one that begins with a dot, gives bare "data/". Text with no
  // slash, such as the box's prompt, is a file name with no folder.
  const Case cases[] = {
      {"ordinary page", "/srv/site/index.html", "/srv/site/", "indexdata/"},
      {"base name ends at the first dot", "/srv/site/my.page.htm", "/srv/site/", "mydata/"},
      {"dot in a folder name", "/srv/a.b/page.html", "/srv/a.b/", "pagedata/"},
      {"no dot", "/srv/site/page", "/srv/site/", "data/"},
      {"name begins with a dot", "/srv/site/.html", "/srv/site/", "data/"},
      {"no folder", "page.html", "", "pagedata/"},
      {"empty path", "", "", "data/"},
      {"the box's prompt", "选择主页面保存地址", "", "data/"},
      {"CJK file name", "/srv/站点/首页.html", "/srv/站点/", "首页data/"},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    const SaveLocations locations = DeriveSaveLocations(Text(row.path));
    EXPECT_EQ(locations.pageFolder, Text(row.pageFolder));
    EXPECT_EQ(locations.dataFolderName, Text(row.dataFolderName));
    EXPECT_EQ(DataPath(locations), ConcatText(row.pageFolder, row.dataFolderName));
  }
}

TEST(DeriveSaveLocations, FromTheBoxSetsJobStateAndDataPathBox) {
  MemoryControls controls("", "/srv/site/index.html");
  JobState job;
  DeriveSaveLocations(controls, job);
  EXPECT_EQ(job.Locations().pageFolder, Text("/srv/site/"));
  EXPECT_EQ(job.Locations().dataFolderName, Text("indexdata/"));
  EXPECT_EQ(controls.DataPath(), Text("/srv/site/indexdata/"));
}

TEST(AssignDefaultSavePath, NumbersDefaultPathsFromTheCounterFile) {
  struct Case {
    const char* name;
    const char* before;  // nullptr: no counter file
    const char* offered;
    const char* after;
  };
  // Counter text is read as a leading number: "0005" reads 5 and "12\r\n" reads 12. No digits, an
  // empty file or a missing file all read as 0, and each row leaves the next number in the file.
  const Case cases[] = {
      {"missing file", nullptr, "index0.html", "1"},
      {"empty file", "", "index0.html", "1"},
      {"seven", "7", "index7.html", "8"},
      {"nine to ten", "9", "index9.html", "10"},
      {"leading zeros read as a number", "0005", "index5.html", "6"},
      {"no digits", "abc", "index0.html", "1"},
      {"line end after the number", "12\r\n", "index12.html", "13"},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    ScopedHome home;
    const std::string counter = home.path() + "/默认文件名编号.txt";
    if (row.before) WriteFileContents(counter, row.before);

    MemoryControls controls;
    JobState job;
    AssignDefaultSavePath(controls, job);

    const std::string offered = home.path() + "/" + row.offered;
    EXPECT_EQ(controls.MainPagePath().str(), offered);
    EXPECT_EQ(job.Locations().pageFolder.str(), home.path() + "/");
    EXPECT_EQ(controls.DataPath().str(), offered.substr(0, offered.find(".html")) + "data/");
    EXPECT_EQ(ReadFileContents(counter), row.after);
  }
}

// Both calls read and advance the same counter file, so they offer index0 and then index1 and
// leave "2".
TEST(AssignDefaultSavePath, TwoStartsOfferConsecutiveNumbers) {
  ScopedHome home;
  MemoryControls controls;
  JobState job;
  AssignDefaultSavePath(controls, job);
  EXPECT_EQ(controls.MainPagePath().str(), home.path() + "/index0.html");
  AssignDefaultSavePath(controls, job);
  EXPECT_EQ(controls.MainPagePath().str(), home.path() + "/index1.html");
  EXPECT_EQ(ReadFileContents(home.path() + "/默认文件名编号.txt"), "2");
}

TEST(AssignDefaultSavePath, CounterHeldByAnotherOpenerGivesZeroAndLeavesItAlone) {
  ScopedHome home;
  WriteFileContents(home.path() + "/默认文件名编号.txt", "41");
  // With the counter held exclusively, the call's own open fails: it offers index0.html and writes
  // nothing, so "41" stays.
  const FileNumber held = OpenFile(CounterFilePath(), OpenMode::ReadWrite, ShareMode::Exclusive);
  ASSERT_NE(held, 0);

  MemoryControls controls;
  JobState job;
  AssignDefaultSavePath(controls, job);
  CloseFile(held);

  EXPECT_EQ(controls.MainPagePath().str(), home.path() + "/index0.html");
  EXPECT_EQ(ReadFileContents(home.path() + "/默认文件名编号.txt"), "41");
}

}  // namespace
}  // namespace lumivex
