// When a run's copy takes the place of an older one, and when it must not:
// a run cut short or unable to write leaves the older copy as it was, two
// runs into one path take turns, and a run killed at any moment leaves the
// next run an older or a newer copy, whole.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "grab/commit/path_lock.h"
#include "grab/download/list_files.h"
#include "grab/run/memory_controls.h"
#include "grab/run_driver.h"
#include "primitives/files/files.h"
#include "support/quick_run.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"
#include "support/test_server.h"

namespace lumivex {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::FilesUnder;
using test::HiddenEntries;
using test::ScopedHome;
using test::TempDir;
using test::TestServer;
using test::WaitUntil;

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

struct Finished {
  RunOutcome outcome;
  std::string log;
};

Finished CopyInto(const std::string& url, const std::string& page,
                  const RunOptions& options = test::QuickRunOptions()) {
  MemoryControls controls(Text(url.c_str()), Text(page.c_str()));
  JobState job;
  Finished run;
  run.outcome = RunGrab(controls, job, options);
  run.log = controls.StatusText().str();
  return run;
}

class CopyPlacementTest : public ::testing::Test {
 protected:
  ScopedHome home;
  TestServer server;
  TempDir out;
  std::string page = out.File("copy.html");
};

TEST_F(CopyPlacementTest, RunCutShortLeavesAnOlderCopyAsItWas) {
  server.Serve("/site/page.html", R"(<img src="fast.png"><img src="slow.png">)");
  server.Serve("/site/fast.png", test::Reply{200, "fast", "image/png", {}});
  // A minute of picture: the run is cut short long before it comes whole.
  server.Drip("/site/slow.png", std::string(600, 'x'), 100ms, "image/png");
  struct Row {
    const char* name;
    bool stop;        // else the run's time runs out
    bool olderCopy;   // a copy stands at the path
    const char* line;
  };
  const Row rows[] = {
      {"stopped over an older copy", true, true, "\r\n已停止：原有副本未改动\r\n"},
      {"timed out over an older copy", false, true, "\r\n超时：原有副本未改动\r\n"},
      {"stopped with nothing there", true, false, "\r\n已停止：共保存 "},
      {"timed out with nothing there", false, false, "\r\n共保存 "},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TempDir folder;
    const std::string path = folder.File("copy.html");
    if (row.olderCopy) {
      folder.Write("copy.html", "older page");
      folder.Write("copydata/older.png", "older");
    }
    const auto before = FilesUnder(folder.path());
    std::atomic<bool> stop{false};
    RunOptions options = test::QuickRunOptions();
    options.stopRequested = &stop;
    if (!row.stop) options.runTimeout = 1s;
    server.ClearRequests();
    std::thread stopper([&] {
      if (row.stop && WaitUntil([&] { return server.RequestCount("/site/slow.png") == 1; })) stop = true;
    });
    const Finished run = CopyInto(server.Url("/site/page.html"), path, options);
    stopper.join();

    EXPECT_TRUE(Contains(run.log, row.line)) << run.log;
    EXPECT_EQ(run.outcome.olderCopyKept, row.olderCopy);
    EXPECT_EQ(run.outcome.mainPageSaved, !row.olderCopy);
    EXPECT_EQ(run.outcome.stopped, row.stop);
    if (row.olderCopy) {
      EXPECT_EQ(FilesUnder(folder.path()), before);
    } else {
      // What came whole is kept (how much did depends on the fetches' race).
      EXPECT_TRUE(Contains(folder.Read("copy.html"), R"(<img src=")" + server.Url("/site/slow.png") + R"(">)"));
    }
    EXPECT_EQ(HiddenEntries(folder.path()), std::vector<std::string>{});
  }
}

// A small file system of its own, so that a test can fill it.
class SmallDisk {
 public:
  explicit SmallDisk(const std::string& size)
      : mounted_(::mount("tmpfs", dir_.path().c_str(), "tmpfs", 0, ("size=" + size).c_str()) == 0) {}
  ~SmallDisk() {
    if (mounted_) ::umount2(dir_.path().c_str(), MNT_DETACH);
  }
  bool Mounted() const { return mounted_; }
  std::string File(const std::string& name) const { return dir_.File(name); }

  // Fills the disk until `leaveFree` bytes are left.
  void Fill(std::size_t leaveFree) const {
    const int fd = ::open(File("filler").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    const std::string block(64 * 1024, '\0');
    while (::write(fd, block.data(), block.size()) > 0) {}
    const std::string small(4096, '\0');
    while (::write(fd, small.data(), small.size()) > 0) {}
    const off_t size = ::lseek(fd, 0, SEEK_END);
    if (::ftruncate(fd, size > static_cast<off_t>(leaveFree) ? size - static_cast<off_t>(leaveFree) : 0) != 0) {}
    ::close(fd);
  }

 private:
  TempDir dir_;
  bool mounted_;
};

// Disk full at one step of a run: the run fails and the older copy stays.
TEST_F(CopyPlacementTest, FileOfTheCopyThatCannotBeWrittenFailsTheRunAndKeepsTheOlderCopy) {
  const std::string padding = "<!--" + std::string(200 * 1024, 'p') + "-->";
  struct Row {
    const char* name;
    std::map<std::string, std::string> files;  // served under /site/, besides img.png
    std::size_t imageBytes;                    // img.png, served once the disk is full
    std::size_t leftFree;
    const char* failedLine;                    // what the log says of the file not written
  };
  const Row rows[] = {
      {"the page's rewrite", {{"page.html", R"(<img src="img.png">)" + padding}}, 0, 64 * 1024,
       "copy.html 链接未改写（无法写入文件）"},
      {"a stylesheet's rewrite",
       {{"page.html", R"(<link rel="stylesheet" href="big.css">)"},
        {"big.css", "body { background: url(img.png); }" + padding}},
       0, 64 * 1024, "copydata/sitebig.css 链接未改写（无法写入文件）"},
      {"a framed document's rewrite",
       {{"page.html", R"(<iframe src="frame.html"></iframe>)"}, {"frame.html", R"(<img src="img.png">)" + padding}},
       0, 64 * 1024, "copydata/siteframe.html 链接未改写（无法写入文件）"},
      {"a resource's write", {{"page.html", R"(<img src="img.png">)"}}, 128 * 1024, 16 * 1024,
       "（无法写入文件）"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    SmallDisk disk("2m");
    if (!disk.Mounted()) GTEST_SKIP() << "no tmpfs can be mounted here (needs root)";
    fs::create_directory(disk.File("out"));
    const std::string path = disk.File("out/copy.html");
    for (const auto& [name, body] : row.files) {
      server.Serve("/site/" + name, body, name.ends_with(".css") ? "text/css" : "text/html");
    }
    std::atomic<bool> fill{false};
    server.Respond("/site/img.png", [&](const test::RecordedRequest&) {
      if (fill) disk.Fill(row.leftFree);
      return test::Reply{200, std::string(fill ? row.imageBytes : 3, 'i'), "image/png", {}};
    });
    const Finished first = CopyInto(server.Url("/site/page.html"), path);
    ASSERT_TRUE(first.outcome.mainPageSaved) << first.log;
    const auto older = FilesUnder(disk.File("out"));

    fill = true;
    const Finished full = CopyInto(server.Url("/site/page.html"), path);
    EXPECT_FALSE(full.outcome.mainPageSaved);
    EXPECT_EQ(full.outcome.pageFailure, Text("无法写入文件"));
    EXPECT_TRUE(Contains(full.log, row.failedLine)) << full.log;
    EXPECT_TRUE(Contains(full.log, "\r\n主页面未保存：无法写入文件\r\n")) << full.log;
    EXPECT_EQ(FilesUnder(disk.File("out")), older);
    EXPECT_EQ(HiddenEntries(disk.File("out")), std::vector<std::string>{});
  }
}

TEST_F(CopyPlacementTest, ListFileThatCannotBeWrittenFailsTheRunAndKeepsTheOlderCopy) {
  server.Serve("/page.html", R"(<img src="a.png">)");
  server.Serve("/a.png", test::Reply{200, "a", "image/png", {}});
  out.Write("copy.html", "older page");
  // Another program holds the list file: it cannot be replaced.
  const FileNumber held = OpenFile(EntryListPath(), OpenMode::ReadWrite, ShareMode::Exclusive);
  ASSERT_NE(held, 0);
  const Finished run = CopyInto(server.Url("/page.html"), page);
  CloseFile(held);

  EXPECT_FALSE(run.outcome.mainPageSaved);
  EXPECT_TRUE(Contains(run.log, "\r\n主页面未保存：无法写入文件\r\n")) << run.log;
  EXPECT_EQ(FilesUnder(out.path()), (std::map<std::string, std::string>{{"copy.html", "older page"}}));
}

// Each page request gets a page of its own, naming a picture of its own and
// one shared by all; the pictures say which page they belong to.
void ServeNumberedPages(TestServer& server, std::atomic<int>& served, int pages) {
  server.Respond("/page.html", [&served](const test::RecordedRequest&) {
    const std::string n = std::to_string(++served);
    return test::Reply{200, "<img src=\"own" + n + ".png\"><img src=\"shared.png?" + n + "\">", "text/html", {}};
  });
  for (int n = 1; n <= pages; ++n) {
    server.Serve("/own" + std::to_string(n) + ".png", test::Reply{200, "own" + std::to_string(n), "image/png", {}});
  }
  server.Serve("/shared.png", test::Reply{200, "shared", "image/png", {}});
}

// Every link of the page leads to a file of the data folder beside it, and
// the data folder holds nothing else: the page and its data came together.
std::vector<std::string> MixesIn(const std::string& folder) {
  const std::string pageText = test::ReadFileContents(folder + "/copy.html");
  std::set<std::string> linked;
  const std::regex link("src=\"copydata/([^\"]+)\"");
  for (auto match = std::sregex_iterator(pageText.begin(), pageText.end(), link); match != std::sregex_iterator();
       ++match) {
    linked.insert((*match)[1]);
  }
  std::vector<std::string> faults;
  const std::vector<std::string> entries = test::FolderEntries(folder + "/copydata");
  if (linked.size() != 2) faults.push_back("the page links " + std::to_string(linked.size()) + " files: " + pageText);
  if (std::set<std::string>(entries.begin(), entries.end()) != linked) {
    std::string names;
    for (const std::string& name : entries) names += " " + name;
    faults.push_back("the data folder holds" + names + " for the page " + pageText);
  }
  return faults;
}

TEST_F(CopyPlacementTest, RunsIntoOnePathTakeTurns) {
  constexpr int kPairs = 10;
  std::atomic<int> served{0};
  ServeNumberedPages(server, served, 2 * kPairs);
  for (int pair = 1; pair <= kPairs; ++pair) {
    SCOPED_TRACE(pair);
    MemoryControls first(Text(server.Url("/page.html").c_str()), Text(page.c_str()));
    MemoryControls second(Text(server.Url("/page.html").c_str()), Text(page.c_str()));
    const auto secondWaits = [&] { return Contains(second.StatusText().str(), "等待另一个运行完成"); };
    RunOptions held = test::QuickRunOptions();
    // Held between its two moves until the second run is waiting, or 30 s.
    held.betweenCommitMoves = [&] { WaitUntil(secondWaits); };
    RunOutcome firstOutcome, secondOutcome;
    std::thread firstRun([&] {
      JobState job;
      firstOutcome = RunGrab(first, job, held);
    });
    ASSERT_TRUE(WaitUntil([&] { return Contains(first.StatusText().str(), "开始下载网页"); }));
    std::thread secondRun([&] {
      JobState job;
      secondOutcome = RunGrab(second, job, test::QuickRunOptions());
    });
    firstRun.join();
    secondRun.join();

    EXPECT_TRUE(firstOutcome.mainPageSaved && secondOutcome.mainPageSaved);
    const std::vector<std::string> lines = test::SplitLines(second.StatusText().str());
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "等待另一个运行完成：" + page), 1) << second.StatusText().str();
    for (const std::string& fault : MixesIn(out.path())) ADD_FAILURE() << fault;
    EXPECT_EQ(HiddenEntries(out.path()), std::vector<std::string>{});
  }
}

TEST_F(CopyPlacementTest, WaitForAnotherRunEndsWithoutTouchingTheCopy) {
  server.Serve("/page.html", "new page");
  out.Write("copy.html", "older page");
  PathLock otherRun(out.File(".copy.html.lumivex-lock"));
  ASSERT_EQ(otherRun.TryTake(), PathLock::Attempt::taken);
  struct Row {
    const char* name;
    std::function<void(RunOptions&, std::atomic<bool>&)> set;
    const char* summary;
  };
  const Row rows[] = {
      {"waited too long", [](RunOptions& o, std::atomic<bool>&) { o.pathLockWait = 50ms; },
       "主页面未保存：另一个运行仍在写入此路径"},
      {"stopped while waiting", [](RunOptions&, std::atomic<bool>& stop) { stop = true; },
       "已停止：主页面未保存：已停止"},
      {"out of time while waiting", [](RunOptions& o, std::atomic<bool>&) { o.runTimeout = 1s; },
       "主页面未保存：超时"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    RunOptions options = test::QuickRunOptions();
    std::atomic<bool> stop{false};
    options.stopRequested = &stop;
    row.set(options, stop);
    const Finished run = CopyInto(server.Url("/page.html"), page, options);

    EXPECT_EQ(test::SplitLines(run.log),
              (std::vector<std::string>{"等待另一个运行完成：" + page, row.summary, "运行完成！"}));
    EXPECT_FALSE(run.outcome.mainPageSaved);
    EXPECT_EQ(server.RequestCount(), 0u);
    EXPECT_EQ(FilesUnder(out.path()), (std::map<std::string, std::string>{{"copy.html", "older page"}}));
  }
}

// A run in a child process, killed outright at some moment; its status lines
// come up a pipe so that the test knows how far it got.
class PipedControls : public MemoryControls {
 public:
  PipedControls(const std::string& url, const std::string& page, int fd)
      : MemoryControls(Text(url.c_str()), Text(page.c_str())), fd_(fd) {}

 protected:
  void OnStatusAppended(const Text& piece) override {
    if (::write(fd_, piece.str().data(), piece.str().size()) < 0) ::_exit(3);
  }

 private:
  int fd_;
};

class KilledRun {
 public:
  KilledRun(const std::string& url, const std::string& page) {
    int ends[2];
    if (::pipe(ends) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(ends[0]);
      PipedControls controls(url, page, ends[1]);
      RunOptions options = test::QuickRunOptions();
      options.betweenCommitMoves = [&] {
        controls.AppendStatusText("暂停于两次移动之间\r\n");
        for (;;) ::pause();
      };
      JobState job;
      RunGrab(controls, job, options);
      ::_exit(0);
    }
    ::close(ends[1]);
    fd_ = ends[0];
  }
  ~KilledRun() {
    Kill();
    if (fd_ >= 0) ::close(fd_);
  }

  // Reads what the run logs until `text` has come; false when it never does.
  bool WaitForLog(const std::string& text) {
    const auto giveUp = std::chrono::steady_clock::now() + 30s;
    while (!Contains(log_, text) && std::chrono::steady_clock::now() < giveUp) {
      pollfd wanted{fd_, POLLIN, 0};
      if (::poll(&wanted, 1, 100) <= 0) continue;
      char buffer[4096];
      const ssize_t got = ::read(fd_, buffer, sizeof buffer);
      if (got <= 0) return false;
      log_.append(buffer, static_cast<std::size_t>(got));
    }
    return Contains(log_, text);
  }
  void Kill() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
  const std::string& log() const { return log_; }

 private:
  pid_t pid_ = -1;
  int fd_ = -1;
  std::string log_;
};

TEST_F(CopyPlacementTest, RunKilledAtAnyMomentLeavesTheNextRunAWholeCopy) {
  const std::string olderPage = R"(<img src="one.png">)";
  const std::string newerPage = R"(<img src="two.png"><img src="slow.png">)";
  server.Serve("/one.png", test::Reply{200, "one", "image/png", {}});
  server.Serve("/two.png", test::Reply{200, "two", "image/png", {}});
  server.Serve("/three.png", test::Reply{200, "three", "image/png", {}});
  // The newer copy, as a run that is not killed makes it.
  server.Serve("/slow.png", test::Reply{200, "slow", "image/png", {}});
  server.Serve("/page.html", newerPage);
  TempDir reference;
  ASSERT_TRUE(CopyInto(server.Url("/page.html"), reference.File("copy.html")).outcome.mainPageSaved);
  const auto newer = FilesUnder(reference.path());

  struct Row {
    const char* name;
    bool slowPicture;  // the run is still fetching when it is killed
    bool pathHeld;     // the run waits for the path when it is killed
    const char* killedAt;
    bool newerFound;  // else the older copy
  };
  const Row rows[] = {
      {"before staging", false, true, "等待另一个运行完成", false},
      {"while fetching", true, false, "开始下载IMG图片", false},
      {"between the moves into place", false, false, "暂停于两次移动之间", true},
  };
  std::map<std::string, std::string> found;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    server.Serve("/page.html", olderPage);
    ASSERT_TRUE(CopyInto(server.Url("/page.html"), page).outcome.mainPageSaved);
    const auto older = FilesUnder(out.path());

    server.Serve("/page.html", newerPage);
    if (row.slowPicture) {
      server.Drip("/slow.png", std::string(600, 'x'), 100ms, "image/png");
    } else {
      server.Serve("/slow.png", test::Reply{200, "slow", "image/png", {}});
    }
    {
      PathLock otherRun(out.File(".copy.html.lumivex-lock"));
      if (row.pathHeld) {
        ASSERT_EQ(otherRun.TryTake(), PathLock::Attempt::taken);
      }
      KilledRun killed(server.Url("/page.html"), page);
      ASSERT_TRUE(killed.WaitForLog(row.killedAt)) << killed.log();
      if (row.slowPicture) {
        ASSERT_TRUE(WaitUntil([&] { return server.RequestCount("/slow.png") > 0; }));
      }
      killed.Kill();
    }

    // What the next run finds once it has cleared the leftovers: it asks for
    // the page only then.
    server.Respond("/page.html", [&](const test::RecordedRequest&) {
      found = FilesUnder(out.path());
      return test::Reply{200, R"(<img src="three.png">)", "text/html", {}};
    });
    const Finished next = CopyInto(server.Url("/page.html"), page);
    EXPECT_EQ(found, row.newerFound ? newer : older);
    EXPECT_TRUE(next.outcome.mainPageSaved) << next.log;
    EXPECT_EQ(HiddenEntries(out.path()), std::vector<std::string>{});
    const std::vector<std::string> data = test::FolderEntries(out.File("copydata"));
    EXPECT_TRUE(data.size() == 1 && data[0].ends_with("three.png")) << data.size() << " files";
  }
}

}  // namespace
}  // namespace lumivex
