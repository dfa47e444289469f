#include "grab/download/download_resources.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "grab/memory_controls.h"
#include "grab/run_driver.h"
#include "support/quick_run.h"
#include "support/scoped_env.h"
#include "support/test_server.h"

namespace lumivex {
namespace {

using test::ReadFileContents;
using test::Reply;
using test::ScopedHome;
using test::TestServer;
using test::WriteFileContents;

class DownloadResourcesTest : public ::testing::Test {
 protected:
  ScopedHome home;
  TestServer server;
  std::string mainPage = home.path() + "/copy.html";
  std::string data = home.path() + "/copydata/";

  // The log of a run after the main page's four lines.
  std::vector<std::string> RunAndLog(RunOptions options = test::QuickRunOptions()) {
    MemoryControls controls(Text(server.Url("/site/page.html").c_str()), Text(mainPage.c_str()));
    JobState job;
    outcome = RunGrab(controls, job, options);
    std::vector<std::string> log = test::SplitLines(controls.StatusText().str());
    log.erase(log.begin(), log.begin() + 4);
    return log;
  }

  void ServeCss(const std::string& path, const std::string& css) {
    server.Serve(path, Reply{200, css, "text/css", {}});
  }

  RunOutcome outcome;
};

TEST_F(DownloadResourcesTest, DownloadsEachAddressOnceAndListsWhatWasSaved) {
  server.Serve("/site/page.html",
               R"(<link rel="stylesheet" href="a/one.css"><link rel="stylesheet" href="b/two.css">)"
               R"(<script src="js/app.js"></script><img src="img/missing.gif"><img src="/site/js/app.js">)");
  ServeCss("/site/a/one.css", "body{background:url(img/bg.gif)}");
  ServeCss("/site/b/two.css", "p{background:url(../a/img/bg.gif)}");
  server.Serve("/site/js/app.js", Reply{200, "var x;", "text/javascript", {}});
  server.Serve("/site/img/missing.gif", Reply{404, "<h1>missing</h1>", "text/html", {}});
  server.Serve("/site/a/img/bg.gif", Reply{200, "GIF89a-bg", "image/gif", {}});
  std::filesystem::create_directories(data);
  WriteFileContents(data + "imgmissing.gif", "from an earlier run");

  const std::vector<std::string> expected = {
      "开始下载CSS文件",
      "a/one.css 下载成功！",
      "b/two.css 下载成功！",
      "开始下载JS文件",
      "js/app.js 下载成功！",
      "开始下载IMG图片",
      "img/missing.gif 下载失败！（HTTP 404）",
      "开始下载网页内CSS背景图片",
      "开始下载网页内SWF文件",
      "开始下载其他资源",
      "开始下载CSS文件内背景图片",
      "a/img/bg.gif 下载成功！",
      "离线检查：本地 6 个，缺失 0 个，网络 1 个",
      "共保存 5 个文件，失败 1 个；主页面：" + mainPage,
      "运行完成！",
  };
  EXPECT_EQ(RunAndLog(), expected);

  EXPECT_EQ(ReadFileContents(data + "aone.css"), "body{background:url(imgbg.gif)}");
  EXPECT_EQ(ReadFileContents(data + "btwo.css"), "p{background:url(imgbg.gif)}");
  EXPECT_EQ(ReadFileContents(data + "imgbg.gif"), "GIF89a-bg");
  // The new copy replaces the older one whole: nothing of it is left behind.
  EXPECT_FALSE(std::filesystem::exists(data + "imgmissing.gif"));
  EXPECT_EQ(ReadFileContents(home.path() + "/temp.txt"),
            "a/one.css\r\nb/two.css\r\njs/app.js\r\na/img/bg.gif\r\n");
  EXPECT_EQ(ReadFileContents(home.path() + "/temp_css.txt"), "a/one.css\r\nb/two.css\r\n");
  // Both spellings of the script lead to its one copy; the failed image to the network.
  EXPECT_EQ(ReadFileContents(mainPage),
            R"(<link rel="stylesheet" href="copydata/aone.css"><link rel="stylesheet" href="copydata/btwo.css">)"
            R"(<script src="copydata/jsapp.js"></script><img src=")" + server.Url("/site/img/missing.gif") +
                R"("><img src="copydata/jsapp.js">)");
  EXPECT_EQ(server.RequestCount("/site/js/app.js"), 1u);
  EXPECT_EQ(server.RequestCount("/site/a/img/bg.gif"), 1u);
  EXPECT_EQ(outcome.savedFiles, 5);
  EXPECT_EQ(outcome.failures, 1);
}

// Addresses that share text are all fetched; names that collide get numbers;
// a query keeps the extension last; imports are followed once each.
TEST_F(DownloadResourcesTest, KeepsDistinctAddressesApartAndFollowsImports) {
  server.Serve("/site/page.html",
               R"(<link rel=stylesheet href="css/ab.css"><link rel=stylesheet href="b.css">)"
               R"(<link rel=stylesheet href="css/app.css?v=3">)"
               R"(<img src="a/img/x.png"><img src="b/img/x.png"><img src="A/IMG/X.PNG">)");
  ServeCss("/site/css/ab.css", "@import 'c.css';");
  ServeCss("/site/css/c.css", "@import url(ab.css); i{src:url(../fonts/x.woff2) format('woff2'),url(../fonts/x.woff)}");
  ServeCss("/site/b.css", "b{}");
  ServeCss("/site/css/app.css", "a{}");
  for (const char* path : {"/site/a/img/x.png", "/site/b/img/x.png", "/site/A/IMG/X.PNG",
                           "/site/fonts/x.woff2", "/site/fonts/x.woff"}) {
    server.Serve(path, Reply{200, std::string("bytes of ") + path, "image/png", {}});
  }

  const std::vector<std::string> log = RunAndLog();
  const std::vector<std::string> expectedStart = {
      "开始下载CSS文件",     "css/ab.css 下载成功！", "b.css 下载成功！", "css/app.css?v=3 下载成功！",
      "css/c.css 下载成功！", "开始下载JS文件",       "开始下载IMG图片",  "a/img/x.png 下载成功！",
      "b/img/x.png 下载成功！", "A/IMG/X.PNG 下载成功！",
  };
  EXPECT_EQ(std::vector<std::string>(log.begin(), log.begin() + 10), expectedStart);
  EXPECT_NE(std::find(log.begin(), log.end(), "css/../fonts/x.woff 下载成功！"), log.end());

  EXPECT_EQ(ReadFileContents(data + "imgx.png"), "bytes of /site/a/img/x.png");
  EXPECT_EQ(ReadFileContents(data + "imgx-2.png"), "bytes of /site/b/img/x.png");
  EXPECT_EQ(ReadFileContents(data + "IMGX-3.PNG"), "bytes of /site/A/IMG/X.PNG");
  EXPECT_EQ(ReadFileContents(data + "cssapp_v=3.css"), "a{}");
  EXPECT_EQ(ReadFileContents(data + "cssc.css"),
            "@import url(cssab.css); i{src:url(fontsx.woff2) format('woff2'),url(fontsx.woff)}");
  EXPECT_EQ(ReadFileContents(data + "cssab.css"), "@import 'cssc.css';");
  EXPECT_EQ(server.RequestCount("/site/css/ab.css"), 1u);
  EXPECT_EQ(server.RequestCount("/site/fonts/x.woff"), 1u);
}

// A stylesheet of another origin, reached through a redirect, resolves its
// references against its own final address.
TEST_F(DownloadResourcesTest, StylesheetOfAnotherOriginResolvesAgainstItself) {
  TestServer cdn;
  server.Serve("/site/page.html", R"(<link rel=stylesheet href=")" + cdn.Url("/old/a.css") + R"(">)");
  cdn.Redirect("/old/a.css", "/css/a.css");
  cdn.Serve("/css/a.css", Reply{200, "a{background:url(/img/x.png)}b{background:url(img/y.png)}", "text/css", {}});
  cdn.Serve("/img/x.png", "x");
  cdn.Serve("/css/img/y.png", "y");

  RunAndLog();

  EXPECT_EQ(ReadFileContents(data + "olda.css"), "a{background:url(imgx.png)}b{background:url(imgy.png)}");
  EXPECT_EQ(ReadFileContents(data + "imgx.png"), "x");
  EXPECT_EQ(ReadFileContents(data + "imgy.png"), "y");
  EXPECT_EQ(server.RequestCount("/img/x.png"), 0u) << "the page's own site was asked";
}

// What fails is said, nothing is saved for it, and the run goes on.
TEST_F(DownloadResourcesTest, FailuresAreReportedAndNothingIsSaved) {
  server.Serve("/site/page.html",
               "<link rel=stylesheet href=css/gone.css><img src=empty.gif><img src=nobody.gif>"
               "<img src=\"a\x1b]0;x\x07.gif\"><img src=ok.gif>");
  server.Serve("/site/empty.gif", Reply{204, "", "image/gif", {}});
  server.Serve("/site/nobody.gif", Reply{200, "", "image/gif", {}});
  server.Serve("/site/ok.gif", "ok");
  const std::vector<std::string> expected = {
      "开始下载CSS文件",          "css/gone.css 下载失败！（HTTP 404）",
      "开始下载JS文件",           "开始下载IMG图片",
      "empty.gif 下载失败！（HTTP 204）", "nobody.gif 下载失败！（HTTP 200）",
      "ok.gif 下载成功！",         "开始下载网页内CSS背景图片",
      "开始下载网页内SWF文件",     "开始下载其他资源",
      "开始下载CSS文件内背景图片",
  };
  const std::vector<std::string> log = RunAndLog();
  EXPECT_EQ(std::vector<std::string>(log.begin(), log.begin() + expected.size()), expected);
  EXPECT_EQ(ReadFileContents(home.path() + "/temp.txt"), "ok.gif\r\n");
  EXPECT_EQ(ReadFileContents(home.path() + "/temp_css.txt"), "");
  EXPECT_FALSE(std::filesystem::exists(data + "cssgone.css"));
  EXPECT_FALSE(std::filesystem::exists(data + "shop.testempty.gif"));
  EXPECT_EQ(outcome.failures, 3);
}

// Past the run's byte budget the remaining references are not fetched.
TEST_F(DownloadResourcesTest, StopsFetchingPastTheRunsBudget) {
  server.Serve("/site/page.html", "<img src=a.gif><img src=b.gif><img src=c.gif>");
  for (const char* path : {"/site/a.gif", "/site/b.gif", "/site/c.gif"}) {
    server.Serve(path, std::string(400, 'x'));
  }
  RunOptions options = test::QuickRunOptions();
  const std::size_t pageSize = 45;
  options.runByteBudget = pageSize + 500;
  const std::vector<std::string> log = RunAndLog(options);
  EXPECT_EQ(log[3], "a.gif 下载成功！");
  EXPECT_EQ(log[4], "b.gif 下载失败！（数据过大）");
  EXPECT_EQ(log[5], "c.gif 下载失败！（数据过大）");
  EXPECT_FALSE(std::filesystem::exists(data + "127.0.0.1_" + std::to_string(server.Port()) + "b.gif"));
  EXPECT_EQ(outcome.failures, 2);
}

// A data folder that is a symbolic link is refused: nothing is written through it.
TEST_F(DownloadResourcesTest, RefusesADataFolderThatIsASymbolicLink) {
  server.Serve("/site/page.html", "<img src=a.gif>");
  server.Serve("/site/a.gif", "a");
  const std::string elsewhere = home.path() + "/elsewhere";
  std::filesystem::create_directories(elsewhere);
  std::filesystem::create_directory_symlink(elsewhere, home.path() + "/copydata");

  const std::vector<std::string> log = RunAndLog();

  EXPECT_EQ(log[0], "数据保存地址不是可用的文件夹，未保存任何资源：" + data);
  EXPECT_TRUE(std::filesystem::is_empty(elsewhere));
  EXPECT_EQ(server.RequestCount("/site/a.gif"), 0u);
}

}  // namespace
}  // namespace lumivex
