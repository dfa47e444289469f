// How a run tells its front end how far it is, and the failures it lists
// after its summary.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "grab/run/failure_list.h"
#include "grab/run/memory_controls.h"
#include "grab/run/progress_report.h"
#include "grab/run_driver.h"
#include "support/quick_run.h"
#include "support/scoped_env.h"
#include "support/test_server.h"

namespace lumivex {
namespace {

using test::ScopedHome;
using test::TestServer;

// Keeps every progress report the run makes.
class ProgressControls : public MemoryControls {
 public:
  using MemoryControls::MemoryControls;

  // Called with each piece the run appends to its status.
  std::function<void(const std::string&)> onAppended;

  void ReportProgress(const RunProgress& progress) override {
    std::lock_guard lock(mutex_);
    reports_.push_back(progress);
  }
  std::vector<RunProgress> Reports() {
    std::lock_guard lock(mutex_);
    return reports_;
  }

 protected:
  void OnStatusAppended(const Text& piece) override {
    if (onAppended) onAppended(piece.str());
  }

 private:
  std::mutex mutex_;
  std::vector<RunProgress> reports_;
};

class RunProgressTest : public ::testing::Test {
 protected:
  ScopedHome home;
  TestServer server;
  std::string mainPage = home.path() + "/copy.html";

  RunOptions EveryReport() {
    RunOptions options = test::QuickRunOptions();
    options.progressInterval = std::chrono::milliseconds(0);
    return options;
  }
};

// The page, a stylesheet that names two backgrounds (found only once it is
// saved), two images of which one is missing: the figures never go back, the
// count of files grows as the stylesheet is read, and the last report is the
// final count with every byte.
TEST_F(RunProgressTest, FiguresRiseToTheFinalCount) {
  const std::string page = "<link rel=stylesheet href=s.css><img src=a.gif><img src=gone.gif>";
  const std::string css = "p{background:url(b1.gif)}q{background:url(b2.gif)}";
  server.Serve("/page.html", page);
  server.Serve("/s.css", css, "text/css");
  for (const char* path : {"/a.gif", "/b1.gif", "/b2.gif"}) server.Serve(path, "GIF89a", "image/gif");
  ProgressControls controls(Text(server.Url("/page.html").c_str()), Text(mainPage.c_str()));
  JobState job;

  const RunOutcome outcome = RunGrab(controls, job, EveryReport());

  const std::vector<RunProgress> reports = controls.Reports();
  ASSERT_GE(reports.size(), 3u);
  EXPECT_EQ(reports.front().filesDone, 0);
  EXPECT_EQ(reports.front().filesTotal, 1);
  bool totalGrewAfterStart = false;
  for (std::size_t i = 1; i < reports.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_GE(reports[i].filesDone, reports[i - 1].filesDone);
    EXPECT_GE(reports[i].filesTotal, reports[i - 1].filesTotal);
    EXPECT_GE(reports[i].bytes, reports[i - 1].bytes);
    EXPECT_GE(reports[i].filesFailed, reports[i - 1].filesFailed);
    EXPECT_LE(reports[i].filesDone + reports[i].filesFailed, reports[i].filesTotal);
    if (reports[i - 1].filesTotal > 1 && reports[i].filesTotal > reports[i - 1].filesTotal) {
      totalGrewAfterStart = true;
    }
    EXPECT_EQ(reports[i].finished, i + 1 == reports.size());
  }
  EXPECT_TRUE(totalGrewAfterStart) << "the stylesheet's backgrounds join the count once it is read";
  const RunProgress& last = reports.back();
  EXPECT_EQ(last.filesDone, 5);
  EXPECT_EQ(last.filesFailed, 1);
  EXPECT_EQ(last.filesTotal, 6);
  EXPECT_EQ(outcome.savedFiles, 5);
  EXPECT_EQ(outcome.failures, 1);
  // gone.gif's 404 page is received too.
  EXPECT_GE(last.bytes, page.size() + css.size() + 3 * 6);
  EXPECT_EQ(ProgressText(last).str().rfind("已完成 5 / 6 个文件，失败 1 个，", 0), 0u) << ProgressText(last).str();
}

// A long download shows its bytes as they come, before its file is done.
TEST_F(RunProgressTest, LongDownloadShowsItsBytesAsTheyCome) {
  const std::string slow(40, 'x');
  server.Serve("/page.html", "<img src=slow.gif>");
  server.Drip("/slow.gif", slow, std::chrono::milliseconds(20), "image/gif");
  ProgressControls controls(Text(server.Url("/page.html").c_str()), Text(mainPage.c_str()));
  JobState job;

  RunGrab(controls, job, EveryReport());

  int partial = 0;
  for (const RunProgress& report : controls.Reports()) {
    if (report.filesDone == 1 && report.filesTotal == 2 && report.bytes > 18 && report.bytes < 18 + slow.size()) {
      ++partial;
    }
  }
  EXPECT_GE(partial, 5) << "the dripped image's bytes are reported while it arrives";
}

// A run cut short or with failures ends with its saved files as done, never a
// full count: the final figures are the summary's.
TEST_F(RunProgressTest, FinalFiguresCountOnlySavedFilesAsDone) {
  struct Case {
    const char* name;
    const char* stopAfter;  // a stop is asked for once this is logged; "" for none
    int saved;
    int failed;
    const char* summaryStart;
  };
  const Case cases[] = {
      {"stopped", "a.gif 下载成功！", 2, 2, "已停止：共保存 2 个文件，失败 2 个"},
      {"most failed", "", 1, 3, "共保存 1 个文件，失败 3 个"},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    TestServer site;
    const bool stops = *row.stopAfter != '\0';
    site.Serve("/page.html", "<img src=a.gif><img src=b.gif><img src=c.gif>");
    if (stops) {
      site.Serve("/a.gif", "GIF89a", "image/gif");
      // Far too slow to come whole before the stop.
      for (const char* path : {"/b.gif", "/c.gif"}) {
        site.Drip(path, std::string(300, 'x'), std::chrono::milliseconds(100), "image/gif");
      }
    }
    ProgressControls controls(Text(site.Url("/page.html").c_str()), Text(mainPage.c_str()));
    std::atomic<bool> stop{false};
    controls.onAppended = [&](const std::string& piece) {
      if (stops && piece.find(row.stopAfter) != std::string::npos) stop = true;
    };
    RunOptions options = EveryReport();
    options.stopRequested = &stop;
    JobState job;

    const RunOutcome outcome = RunGrab(controls, job, options);

    const RunProgress last = controls.Reports().back();
    EXPECT_TRUE(last.finished);
    EXPECT_EQ(last.filesDone, row.saved);
    EXPECT_EQ(last.filesFailed, row.failed);
    EXPECT_EQ(last.filesTotal, 4);
    EXPECT_EQ(outcome.savedFiles, last.filesDone);
    EXPECT_EQ(outcome.failures, last.filesFailed);
    EXPECT_NE(controls.StatusText().str().find(row.summaryStart), std::string::npos) << controls.StatusText().str();
  }
}

TEST(ProgressText, ShowsSavedFilesFailuresAndSize) {
  struct Case {
    RunProgress progress;
    const char* shown;
  };
  const Case cases[] = {
      {{0, 1, 0, false}, "已完成 0 / 1 个文件，0 字节"},
      {{1, 3, 1023, false}, "已完成 1 / 3 个文件，1023 字节"},
      {{2, 3, 1024, false}, "已完成 2 / 3 个文件，1.0 KB"},
      {{2, 3, 1536000, false, 1}, "已完成 2 / 3 个文件，失败 1 个，1.5 MB"},
      {{46, 204, 524288, true, 158}, "已完成 46 / 204 个文件，失败 158 个，512.0 KB"},
      // Just under 1 MB would round to "1024.0 KB".
      {{3, 3, 1048575, true}, "已完成 3 / 3 个文件，1.0 MB"},
      {{12, 200, 1572864, false}, "已完成 12 / 200 个文件，1.5 MB"},
      {{200, 200, 1073741824, true}, "已完成 200 / 200 个文件，1024.0 MB"},
  };
  for (const Case& row : cases) EXPECT_EQ(ProgressText(row.progress).str(), row.shown);
}

TEST(FailureListLines, ListsTheFirstTwentyThenCountsThemAll) {
  const auto failures = [](int count) {
    std::vector<FailedReference> list;
    for (int i = 1; i <= count; ++i) {
      list.push_back({Text(("http://h/" + std::to_string(i) + ".gif").c_str()), "HTTP 404"});
    }
    return list;
  };
  EXPECT_TRUE(FailureListLines({}).empty());
  EXPECT_EQ(FailureListLines(failures(1)), std::vector<Text>{"失败：http://h/1.gif（HTTP 404）"});
  const std::vector<Text> twenty = FailureListLines(failures(20));
  ASSERT_EQ(twenty.size(), 20u);
  EXPECT_EQ(twenty.back().str(), "失败：http://h/20.gif（HTTP 404）");
  const std::vector<Text> more = FailureListLines(failures(23));
  ASSERT_EQ(more.size(), 21u);
  EXPECT_EQ(more[19].str(), "失败：http://h/20.gif（HTTP 404）");
  EXPECT_EQ(more[20].str(), "……共 23 个");
}

// Each failed address once, with its reason, after the summary line; an
// address named twice failed once.
TEST_F(RunProgressTest, SummaryListsEachFailureOnceWithItsReason) {
  int closedPort = 0;
  {
    TestServer closed;
    closedPort = closed.Port();
  }
  const std::string unreachable = "http://127.0.0.1:" + std::to_string(closedPort) + "/far.gif";
  server.Serve("/page.html", "<img src=a.gif><img src=gone.gif><img src=./gone.gif><img src=" + unreachable + ">");
  server.Serve("/a.gif", "GIF89a", "image/gif");
  ProgressControls controls(Text(server.Url("/page.html").c_str()), Text(mainPage.c_str()));
  JobState job;

  const RunOutcome outcome = RunGrab(controls, job, test::QuickRunOptions());

  ASSERT_EQ(outcome.failedList.size(), 2u);
  EXPECT_EQ(outcome.failedList[0].address.str(), server.Url("/gone.gif"));
  EXPECT_EQ(outcome.failedList[0].reason.str(), "HTTP 404");
  EXPECT_EQ(outcome.failedList[1].address.str(), unreachable);
  EXPECT_EQ(outcome.failedList[1].reason.str(), "无法连接");
  const std::vector<std::string> lines = test::SplitLines(controls.StatusText().str());
  const std::vector<std::string> tail(lines.end() - 4, lines.end());
  EXPECT_EQ(tail, (std::vector<std::string>{"共保存 2 个文件，失败 2 个；主页面：" + mainPage,
                                            "失败：" + server.Url("/gone.gif") + "（HTTP 404）",
                                            "失败：" + unreachable + "（无法连接）", "运行完成！"}));
}

}  // namespace
}  // namespace lumivex
