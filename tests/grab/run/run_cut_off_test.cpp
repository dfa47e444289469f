// A run ended before its plan is done, by a stop or by its whole-run time:
// nothing more is fetched, and the copy is finished from what was saved.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "grab/run/memory_controls.h"
#include "grab/run/run_cut_off.h"
#include "grab/run_driver.h"
#include "support/quick_run.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"
#include "support/test_server.h"

namespace lumivex {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;
using test::FolderEntries;
using test::ReadFileContents;
using test::ScopedHome;
using test::TestServer;
using test::WriteFileContents;

// Asks its run to stop the moment a line holding `trigger` is logged.
class StoppingControls : public MemoryControls {
 public:
  StoppingControls(Text address, Text path, std::string trigger)
      : MemoryControls(std::move(address), std::move(path)), trigger_(std::move(trigger)) {}
  std::atomic<bool> stop{false};

 protected:
  void OnStatusAppended(const Text& piece) override {
    if (!trigger_.empty() && piece.str().find(trigger_) != std::string::npos) stop = true;
  }

 private:
  std::string trigger_;
};

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Whatever ends the run first is the reason it ends for: a later one, a stop
// asked for afterwards included, changes nothing, and each reason has its word.
TEST(RunCutOffTest, TheFirstReasonStandsAndSaysItsWord) {
  struct Case {
    const char* name;
    CutOffReason first;
    bool stopFirst;  // the stop is asked for before `first` is told
    CutOffReason expected;
    const char* word;
  };
  const Case cases[] = {
      {"budget, then a stop", CutOffReason::overBudget, false, CutOffReason::overBudget, "数据过大"},
      {"bound, then a stop", CutOffReason::tooManyReferences, false, CutOffReason::tooManyReferences, "引用过多"},
      {"unusable folder, then a stop", CutOffReason::cannotWrite, false, CutOffReason::cannotWrite, "无法写入文件"},
      {"a stop seen, then the budget", CutOffReason::overBudget, true, CutOffReason::stopped, "已停止"},
  };
  for (const Case& c : cases) {
    std::atomic<bool> stop{false};
    RunOptions options;
    options.stopRequested = &stop;
    RunCutOff cutOff(options);
    EXPECT_FALSE(cutOff.Due()) << c.name;
    if (c.stopFirst) {
      stop = true;
      EXPECT_TRUE(cutOff.Due()) << c.name;
    }
    cutOff.CutOff(c.first);
    stop = true;
    cutOff.CutOff(CutOffReason::cannotWrite);
    EXPECT_EQ(cutOff.Check(), c.expected) << c.name;
    EXPECT_EQ(CutOffWord(cutOff.reason()).str(), c.word) << c.name;
  }
  RunOptions timedOut;
  timedOut.runTimeout = seconds(0);
  RunCutOff overAtOnce(timedOut);
  EXPECT_EQ(overAtOnce.Check(), CutOffReason::timedOut);
  EXPECT_EQ(CutOffWord(overAtOnce.reason()).str(), "超时");
  EXPECT_EQ(CutOffWord(CutOffReason::none).str(), "");
}

TEST(RunCutOffTest, FinishesTheCopyFromWhatWasSaved) {
  struct Case {
    const char* name;
    const char* stopAfter;  // a stop is asked for once this is logged; "" for none
    seconds runTimeout;
    std::string cutOffLine;
    std::string summaryStart;
    bool stopped;
  };
  const Case cases[] = {
      {"stop", "late.png 下载成功！", seconds(3600), "已停止：未下载 1 个文件", "已停止：共保存 3 个文件，失败 1 个",
       true},
      {"whole-run time over", "", seconds(1), "超时：运行超过 1 秒，未下载 ", "共保存 ", false},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    ScopedHome home;
    TestServer server;
    server.Serve("/site/page.html", R"(<img src="fast.png"><img src="late.png"><img src="slow.png">)");
    server.Serve("/site/fast.png", test::Reply{200, "fast", "image/png", {}});
    server.Serve("/site/late.png", test::Reply{200, "late", "image/png", {}});
    // Thirty seconds of picture: the run ends long before it would come whole.
    server.Drip("/site/slow.png", std::string(300, 'x'), milliseconds(100), "image/png");
    // Nothing at the path: the run keeps what came whole (over an older copy
    // it keeps that copy instead, which copy_placement_test shows).
    const std::string mainPage = home.path() + "/copy.html";

    StoppingControls controls(Text(server.Url("/site/page.html").c_str()), Text(mainPage.c_str()), row.stopAfter);
    RunOptions options = test::QuickRunOptions();
    options.stopRequested = &controls.stop;
    options.runTimeout = row.runTimeout;
    JobState job;
    const RunOutcome outcome = RunGrab(controls, job, options);

    const std::vector<std::string> lines = test::SplitLines(controls.StatusText().str());
    ASSERT_GE(lines.size(), 5u);
    EXPECT_TRUE(Contains(controls.StatusText().str(), "\r\n" + row.cutOffLine)) << controls.StatusText().str();
    EXPECT_EQ(lines[lines.size() - 4], "离线检查：本地 2 个，缺失 0 个，网络资源 1 个，外部链接 0 个");
    EXPECT_EQ(lines[lines.size() - 3], "副本不完整：未保存 1 个资源，打开时需联网");
    EXPECT_EQ(lines[lines.size() - 2].rfind(row.summaryStart, 0), 0u) << lines[lines.size() - 2];
    EXPECT_EQ(lines.back(), "运行完成！");
    EXPECT_EQ(outcome.stopped, row.stopped);
    EXPECT_TRUE(outcome.mainPageSaved);
    EXPECT_GE(outcome.failures, 1);

    // What came whole is linked locally, the rest by its address; no staging
    // folder or lock file is left.
    const std::string page = ReadFileContents(mainPage);
    EXPECT_TRUE(Contains(page, R"(<img src="copydata/sitefast.png">)")) << page;
    EXPECT_TRUE(Contains(page, R"(<img src=")" + server.Url("/site/slow.png") + R"(">)")) << page;
    EXPECT_EQ(FolderEntries(home.path() + "/copydata"),
              (std::vector<std::string>{"sitefast.png", "sitelate.png"}));
    for (const std::string& entry : FolderEntries(home.path())) EXPECT_NE(entry[0], '.') << entry;
  }
}

// A stop while the page itself is on its way: nothing is saved, and an older
// copy at the path stays as it was.
TEST(RunCutOffTest, StopBeforeThePageCameKeepsTheOlderCopy) {
  ScopedHome home;
  TestServer server;
  server.Drip("/page.html", std::string(300, 'x'), milliseconds(100));
  const std::string mainPage = home.path() + "/copy.html";
  WriteFileContents(mainPage, "older copy");
  std::filesystem::create_directory(home.path() + "/copydata");
  WriteFileContents(home.path() + "/copydata/older.png", "older");

  StoppingControls controls(Text(server.Url("/page.html").c_str()), Text(mainPage.c_str()), "开始下载网页");
  RunOptions options = test::QuickRunOptions();
  options.stopRequested = &controls.stop;
  JobState job;
  const RunOutcome outcome = RunGrab(controls, job, options);

  EXPECT_TRUE(outcome.stopped);
  EXPECT_FALSE(outcome.mainPageSaved);
  const std::vector<std::string> lines = test::SplitLines(controls.StatusText().str());
  EXPECT_EQ(lines.at(lines.size() - 2), "已停止：主页面未保存：已停止");
  EXPECT_EQ(ReadFileContents(mainPage), "older copy");
  EXPECT_EQ(ReadFileContents(home.path() + "/copydata/older.png"), "older");
  for (const std::string& entry : FolderEntries(home.path())) EXPECT_NE(entry[0], '.') << entry;
}

}  // namespace
}  // namespace lumivex
