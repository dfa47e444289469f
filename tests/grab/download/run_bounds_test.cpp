// What a run may take in all (bytes on disk, references on record) and what
// it says when something cannot be saved: every cut-off finishes the copy
// consistently and reports each resource it did not save.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <atomic>
#include <csignal>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "grab/run/memory_controls.h"
#include "grab/run_driver.h"
#include "support/quick_run.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"
#include "support/test_server.h"

namespace lumivex {
namespace {

namespace fs = std::filesystem;
using test::FolderEntries;
using test::ReadFileContents;
using test::Reply;
using test::ScopedHome;
using test::TestServer;

const std::vector<std::string> kLaterPasses = {
    "开始下载JS文件",        "开始下载IMG图片",  "开始下载网页内CSS背景图片",
    "开始下载网页内SWF文件", "开始下载其他资源", "开始下载CSS文件内背景图片",
};

class RunBoundsTest : public ::testing::Test {
 protected:
  ScopedHome home;
  TestServer server;
  std::string mainPage = home.path() + "/copy.html";
  std::string data = home.path() + "/copydata/";
  RunOutcome outcome;

  // The whole log of a run of /site/page.html.
  std::vector<std::string> Run(const RunOptions& options) {
    MemoryControls controls(Text(server.Url("/site/page.html").c_str()), Text(mainPage.c_str()));
    JobState job;
    outcome = RunGrab(controls, job, options);
    return test::SplitLines(controls.StatusText().str());
  }

  // The log after the main page's four lines, without the frames step's
  // header (these pages have no frames).
  std::vector<std::string> RunAndLog(const RunOptions& options) {
    std::vector<std::string> log = Run(options);
    log.erase(log.begin(), log.begin() + 4);
    std::erase(log, "开始下载框架网页");
    return log;
  }
};

// Fan-out: each stylesheet imports others, which would import more. Past the
// bound on recorded references the run says so once, fetches nothing more,
// and the copy stays whole: what was saved is linked locally, the rest by
// its address, and no local link is left without its file.
TEST_F(RunBoundsTest, TooManyReferencesCutTheRunOffOnce) {
  constexpr int kSheets = 6;
  std::string page;
  for (int s = 0; s < kSheets; ++s) {
    const std::string sheet = "s" + std::to_string(s);
    page += "<link rel=stylesheet href=" + sheet + ".css>";
    std::string css;
    for (int i = 0; i < kSheets; ++i) {
      const std::string imported = sheet + "_" + std::to_string(i) + ".css";
      css += "@import '" + imported + "';";
      server.Serve("/site/" + imported, Reply{200, "@import 'deeper-" + imported + "';", "text/css", {}});
    }
    server.Serve("/site/" + sheet + ".css", Reply{200, css, "text/css", {}});
  }
  server.Serve("/site/page.html", page);
  RunOptions options = test::QuickRunOptions();
  // The page's 6 and the imports of s0 and s1 fit; the third of s2 does not.
  options.maxPendingReferences = 20;

  // Said once; the 17 planned fetches left (s3 to s5, the imports of s0, s1
  // and two of s2) are failures without a line each.
  std::vector<std::string> expected = {
      "开始下载CSS文件", "s0.css 下载成功！", "s1.css 下载成功！", "s2.css 下载成功！",
      "引用过多：已记录 20 个引用，其余引用不再下载",
  };
  expected.insert(expected.end(), kLaterPasses.begin(), kLaterPasses.end());
  expected.push_back("离线检查：本地 3 个，缺失 0 个，网络资源 21 个，外部链接 0 个");
  expected.push_back("副本不完整：未保存 18 个资源，打开时需联网");
  expected.push_back("共保存 4 个文件，失败 18 个；主页面：" + mainPage);
  expected.push_back("运行完成！");
  EXPECT_EQ(RunAndLog(options), expected);

  EXPECT_EQ(outcome.failures, 18);
  EXPECT_EQ(FolderEntries(data), (std::vector<std::string>{"sites0.css", "sites1.css", "sites2.css"}));
  // The imports of the sheets never saved were never known, so never asked for.
  for (int s = 3; s < kSheets; ++s) {
    EXPECT_EQ(server.RequestCount("/site/s" + std::to_string(s) + "_0.css"), 0u);
  }
  EXPECT_EQ(server.RequestCount("/site/s2_5.css"), 0u);
  std::string absoluteImports;
  for (int i = 0; i < kSheets; ++i) absoluteImports += "@import '" + server.Url("/site/s2_" + std::to_string(i) + ".css") + "';";
  EXPECT_EQ(ReadFileContents(data + "sites2.css"), absoluteImports);
  EXPECT_EQ(ReadFileContents(mainPage).find("href=sites3.css"), std::string::npos);
}

// The page's sites are held whatever the bound: only the fetches they add count.
TEST_F(RunBoundsTest, RepeatedReferencesToOneAddressAreNotTooMany) {
  std::string page;
  for (int i = 0; i < 30; ++i) page += "<img src=a.gif>";
  server.Serve("/site/page.html", page);
  server.Serve("/site/a.gif", "GIF");
  RunOptions options = test::QuickRunOptions();
  options.maxPendingReferences = 5;

  const std::vector<std::string> log = RunAndLog(options);

  EXPECT_EQ(log.at(3), "a.gif 下载成功！");
  EXPECT_EQ(log.at(log.size() - 3), "离线检查：本地 30 个，缺失 0 个，网络资源 0 个，外部链接 0 个");
  EXPECT_EQ(outcome.failures, 0);
}

// The page is fetched like any resource: it counts against the run's budget.
TEST_F(RunBoundsTest, ThePageCountsAgainstTheRunsBudget) {
  server.Serve("/site/page.html", "<img src=a.gif>" + std::string(5000, ' '));
  server.Serve("/site/a.gif", "GIF");
  RunOptions options = test::QuickRunOptions();
  options.runByteBudget = 4096;

  const std::vector<std::string> log = Run(options);

  EXPECT_FALSE(outcome.mainPageSaved);
  EXPECT_EQ(outcome.pageFailure.str(), "数据过大");
  EXPECT_EQ(log.at(3), server.Url("/site/page.html") + " 下载失败！（数据过大）");
  EXPECT_FALSE(fs::exists(mainPage));
  EXPECT_EQ(server.RequestCount("/site/a.gif"), 0u);
}

// Sums the sizes of every file under `folder` (temporary ones included) again
// and again until stopped, keeping the largest sum seen.
class DiskWatch {
 public:
  explicit DiskWatch(std::string folder)
      : thread_([this, folder = std::move(folder)] {
          while (!stop_) {
            std::uintmax_t sum = 0;
            std::error_code error;
            for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
              std::error_code sizeError;
              const std::uintmax_t size = fs::file_size(it->path(), sizeError);
              if (!sizeError) sum += size;
            }
            if (sum > peak_) peak_ = sum;
          }
        }) {}
  ~DiskWatch() { Stop(); }
  std::uintmax_t Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    return peak_;
  }

 private:
  std::atomic<bool> stop_{false};
  std::atomic<std::uintmax_t> peak_{0};
  std::thread thread_;
};

// Sixteen small gzip bodies that each decode to 8 MiB, fetched at once: what
// they write to their temporary files, decoded, in flight or refused, stays
// within the run's budget of 1 MiB.
TEST_F(RunBoundsTest, TemporaryFilesStayWithinTheRunsBudget) {
  constexpr int kBombs = 16;
  std::string page;
  for (int i = 0; i < kBombs; ++i) {
    const std::string name = "bomb" + std::to_string(i) + ".gif";
    page += "<img src=" + name + ">";
    server.ServeCompressed("/site/" + name, std::string(std::size_t{8} << 20, 'x'), test::Compression::Gzip,
                           "image/gif");
  }
  server.Serve("/site/page.html", page);
  RunOptions options = test::QuickRunOptions();
  options.jobs = kBombs;
  options.jobsPerHost = kBombs;
  options.fetch.maxBodyBytes = std::size_t{16} << 20;
  options.runByteBudget = std::uint64_t{1} << 20;

  DiskWatch watch(home.path());
  const std::vector<std::string> log = RunAndLog(options);
  const std::uintmax_t peak = watch.Stop();

  EXPECT_LE(peak, options.runByteBudget) << "bytes on disk at once";
  for (int i = 0; i < kBombs; ++i) {
    EXPECT_EQ(log.at(3 + i), "bomb" + std::to_string(i) + ".gif 下载失败！（数据过大）");
  }
  EXPECT_EQ(FolderEntries(data), std::vector<std::string>{});
  EXPECT_EQ(outcome.failures, kBombs);
}

// A data folder that cannot hold files: nothing is fetched, and each resource
// is reported as not written, so the run does not pass for a success.
TEST_F(RunBoundsTest, AnUnusableDataFolderFailsEachResource) {
  const std::string elsewhere = home.path() + "/elsewhere";
  struct Case {
    const char* name;
    std::function<void()> block;  // puts something unusable where the data folder goes
  };
  const Case cases[] = {
      {"a file", [&] { test::WriteFileContents(home.path() + "/copydata", "in the way"); }},
      {"a symbolic link to a folder",
       [&] {
         fs::create_directories(elsewhere);
         fs::create_directory_symlink(elsewhere, home.path() + "/copydata");
       }},
  };
  // A frame too: nothing is fetched into the folder or through its link.
  server.Serve("/site/page.html",
               "<link rel=stylesheet href=a.css><img src=b.gif><script src=c.js></script><iframe src=f.html></iframe>");
  server.Serve("/site/f.html", "<img src=framed.gif>");
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    fs::remove_all(home.path() + "/copydata");
    row.block();
    const std::vector<std::string> expected = {
        "数据保存地址不是可用的文件夹，未保存任何资源：" + data,
        "开始下载CSS文件",
        "a.css 下载失败！（无法写入文件）",
        "开始下载JS文件",
        "c.js 下载失败！（无法写入文件）",
        "开始下载IMG图片",
        "b.gif 下载失败！（无法写入文件）",
    };
    const std::vector<std::string> log = RunAndLog(test::QuickRunOptions());
    ASSERT_GE(log.size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(log.begin(), log.begin() + expected.size()), expected);
    EXPECT_EQ(outcome.failures, 3);
    EXPECT_EQ(server.RequestCount(), 1u) << "only the page is fetched";
    server.ClearRequests();
  }
  EXPECT_TRUE(fs::is_empty(elsewhere));
}

// A file size limit stands in for a full disk (root writes into read-only
// folders): SIGXFSZ is ignored, so a write past it fails with EFBIG.
class ScopedFileSizeLimit {
 public:
  explicit ScopedFileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &previous_);
    previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{bytes, previous_.rlim_max};
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~ScopedFileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &previous_);
    std::signal(SIGXFSZ, previousHandler_);
  }

 private:
  rlimit previous_{};
  void (*previousHandler_)(int) = nullptr;
};

// A body that cannot be written is a local failure, not a network one, and
// a copy missing it is not kept.
TEST_F(RunBoundsTest, AFullDiskIsReportedAsCannotWrite) {
  server.Serve("/site/page.html", "<img src=small.gif><img src=large.gif>");
  server.Serve("/site/small.gif", "GIF");
  server.Serve("/site/large.gif", std::string(20000, 'g'));
  std::vector<std::string> log;
  {
    ScopedFileSizeLimit limit(4000);
    log = RunAndLog(test::QuickRunOptions());
  }
  EXPECT_EQ(log.at(3), "small.gif 下载成功！");
  EXPECT_EQ(log.at(4), "large.gif 下载失败！（无法写入文件）");
  EXPECT_FALSE(outcome.mainPageSaved);
  EXPECT_EQ(outcome.pageFailure.str(), "无法写入文件");
  EXPECT_FALSE(fs::exists(data));

  server.Serve("/site/page.html", "<p>" + std::string(20000, 'p') + "</p>");
  {
    ScopedFileSizeLimit limit(4000);
    Run(test::QuickRunOptions());
  }
  EXPECT_FALSE(outcome.mainPageSaved);
  EXPECT_EQ(outcome.pageFailure.str(), "无法写入文件");
}

}  // namespace
}  // namespace lumivex
