/*
 * Tests how a main-page path is split into its folder and data-folder name, and how
 * AssignDefaultSavePath hands out numbered default paths from a counter file in the home folder.
 * The counter's number n is offered as index<n>.html and n+1 is written back, while the file is
 * held open exclusively; other callers wait for it up to a time limit, and past that limit nothing
 * changes. ScopedHome gives each test a fresh home folder, so each counter starts absent. The last
 * tests use threads, which contend for the lock as processes do, to check the wait and that no
 * number is handed out twice.
 */
#include "grab/run/save_locations.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "grab/run/memory_controls.h"
#include "primitives/files/files.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace lumivex {
namespace {

using test::FolderEntries;
using test::ReadFileContents;
using test::ScopedHome;
using test::WriteFileContents;
using namespace std::chrono_literals;

// Each case traces the split. The folder keeps everything up to and including the last slash. The
// data folder name is the file name up to its first dot, followed by "data/":
// "/srv/site/my.page.htm" gives "/srv/site/" and "mydata/". With no dot, or a dot first, that
// leading part is empty and only "data/" is left.
TEST(DeriveSaveLocations, SplitsTheMainPagePath) {
  struct Case {
    const char* name;
    const char* path;
    const char* pageFolder;
    const char* dataFolderName;
  };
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
    // DataPath joins the two parts, so in each case it equals pageFolder followed by
    // dataFolderName.
    EXPECT_EQ(DataPath(locations), ConcatText(row.pageFolder, row.dataFolderName));
  }
}

// This overload reads the path from the controls' main-page box, keeps the split in the job's
// locations and writes the joined data path back into the controls.
TEST(DeriveSaveLocations, FromTheBoxSetsJobStateAndDataPathBox) {
  MemoryControls controls("", "/srv/site/index.html");
  JobState job;
  DeriveSaveLocations(controls, job);
  EXPECT_EQ(job.Locations().pageFolder, Text("/srv/site/"));
  EXPECT_EQ(job.Locations().dataFolderName, Text("indexdata/"));
  EXPECT_EQ(controls.DataPath(), Text("/srv/site/indexdata/"));
}

// The counter's leading digits are read as n, which is 0 when the file is missing, empty or starts
// with no digit. The offer is index<n>.html in the home folder, and n+1 is written back without
// any old line end: "0005" offers index5.html and leaves "6", and "12\r\n" offers index12.html and
// leaves "13".
TEST(AssignDefaultSavePath, NumbersDefaultPathsFromTheCounterFile) {
  struct Case {
    const char* name;
    const char* before;  // nullptr: no counter file
    const char* offered;
    const char* after;
  };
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
    // A null before leaves the counter file absent, the first-run case.
    if (row.before) WriteFileContents(counter, row.before);

    MemoryControls controls;
    JobState job;
    EXPECT_TRUE(AssignDefaultSavePath(controls, job));

    const std::string offered = home.path() + "/" + row.offered;
    EXPECT_EQ(controls.MainPagePath().str(), offered);
    EXPECT_EQ(job.Locations().pageFolder.str(), home.path() + "/");
    // The data path follows the offered name: .../index7.html gives .../index7data/.
    EXPECT_EQ(controls.DataPath().str(), offered.substr(0, offered.find(".html")) + "data/");
    EXPECT_EQ(ReadFileContents(counter), row.after);
  }
}

// The same controls and job get the next number on each call, because the counter is rewritten
// between the calls; after two calls it reads "2".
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

// A front end's own folder for copies (an installed window's downloads):
// made when missing, numbers whose files are there passed over, the counter
// still in the program's folder.
TEST(AssignDefaultSavePath, DefaultPageFolderTakesTheCopies) {
  ScopedHome home;
  const std::string copies = home.path() + "/下载/Lumivex";
  MemoryControls controls;
  JobState job;
  // With a default page folder set, copies go there, while the counter stays in the home folder.
  job.defaultPageFolder = Text(copies.c_str());

  ASSERT_TRUE(AssignDefaultSavePath(controls, job));
  EXPECT_EQ(controls.MainPagePath().str(), copies + "/index0.html");
  EXPECT_EQ(controls.DataPath().str(), copies + "/index0data/");
  EXPECT_TRUE(std::filesystem::is_directory(copies));

  // A file already at index1.html makes that number be passed over, so index2.html is offered and
  // the counter moves past it to 3.
  WriteFileContents(copies + "/index1.html", "a copy of the person's own");
  ASSERT_TRUE(AssignDefaultSavePath(controls, job));
  EXPECT_EQ(controls.MainPagePath().str(), copies + "/index2.html");
  EXPECT_EQ(ReadFileContents(home.path() + "/默认文件名编号.txt"), "3");
}

TEST(AssignDefaultSavePath, CounterHeldPastTheWaitAssignsNothing) {
  ScopedHome home;
  WriteFileContents(home.path() + "/默认文件名编号.txt", "41");
  // The test holds the counter file open exclusively, as another run would, for longer than the
  // 200 ms the call is allowed to wait.
  const FileNumber held = OpenFile(CounterFilePath(), OpenMode::ReadWrite, ShareMode::Exclusive);
  ASSERT_NE(held, 0);

  MemoryControls controls("", "/srv/site/kept.html");
  JobState job;
  const bool assigned = AssignDefaultSavePath(controls, job, 200ms);
  CloseFile(held);

  // Giving up logs one line and changes nothing else: the boxes, the job and the counter stay as
  // they were, and no other file is left in the home folder.
  EXPECT_FALSE(assigned);
  EXPECT_EQ(controls.StatusText(), Text("默认文件名编号文件被占用，未指定默认保存地址\r\n"));
  EXPECT_EQ(controls.MainPagePath(), Text("/srv/site/kept.html"));
  EXPECT_EQ(controls.DataPath(), Text());
  EXPECT_EQ(job.Locations().pageFolder, Text());
  EXPECT_EQ(ReadFileContents(home.path() + "/默认文件名编号.txt"), "41");
  EXPECT_EQ(FolderEntries(home.path()), std::vector<std::string>{"默认文件名编号.txt"});
}

TEST(AssignDefaultSavePath, WaitsForAHolderThatLetsGo) {
  ScopedHome home;
  WriteFileContents(home.path() + "/默认文件名编号.txt", "41");
  const FileNumber held = OpenFile(CounterFilePath(), OpenMode::ReadWrite, ShareMode::Exclusive);
  ASSERT_NE(held, 0);
  // The holder lets go after 300 ms. The call without an explicit wait still hands out 41 and logs
  // nothing, so its default wait is longer than that.
  std::thread holder([held] {
    std::this_thread::sleep_for(300ms);
    CloseFile(held);
  });

  MemoryControls controls;
  JobState job;
  const bool assigned = AssignDefaultSavePath(controls, job);
  holder.join();

  EXPECT_TRUE(assigned);
  EXPECT_EQ(controls.MainPagePath().str(), home.path() + "/index41.html");
  EXPECT_EQ(controls.StatusText(), Text());
  EXPECT_EQ(ReadFileContents(home.path() + "/默认文件名编号.txt"), "42");
}

// Runs starting at once, as threads here (the lock is per open file, so
// threads contend as processes do): every number is handed out once. Enough
// starts that a waiter which keeps the lock of a file already replaced (and
// so reads an old number) shows up.
TEST(AssignDefaultSavePath, RunsAtOnceNeverShareANumber) {
  ScopedHome home;
  constexpr int kRuns = 8;
  constexpr int kStartsPerRun = 100;
  std::vector<std::vector<std::string>> offered(kRuns);
  std::vector<std::thread> runs;
  for (int run = 0; run < kRuns; ++run) {
    runs.emplace_back([&offered, run] {
      MemoryControls controls;
      JobState job;
      for (int start = 0; start < kStartsPerRun; ++start) {
        // Eight threads each ask 100 times, with a 30 s wait. Every request is expected to
        // succeed, so there are 800 offers, each distinct, and the counter ends at 800.
        if (AssignDefaultSavePath(controls, job, 30s)) offered[run].push_back(controls.MainPagePath().str());
      }
    });
  }
  for (std::thread& run : runs) run.join();

  std::set<std::string> distinct;
  std::size_t total = 0;
  for (const auto& paths : offered) {
    total += paths.size();
    distinct.insert(paths.begin(), paths.end());
  }
  EXPECT_EQ(total, std::size_t{kRuns * kStartsPerRun});
  EXPECT_EQ(distinct.size(), total);
  EXPECT_EQ(ReadFileContents(home.path() + "/默认文件名编号.txt"), std::to_string(kRuns * kStartsPerRun));
  // Offering a path creates no page, so the counter file is the only entry left in the home
  // folder.
  EXPECT_EQ(FolderEntries(home.path()).size(), 1u);
}

}  // namespace
}  // namespace lumivex
