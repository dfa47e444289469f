#include "grab/download/download_resources.h"

#include <gtest/gtest.h>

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

  std::vector<std::string> RunAndLog() {
    MemoryControls controls(Text(server.Url("/site/page.html").c_str()), Text(mainPage.c_str()));
    JobState job;
    RunGrab(controls, job, test::QuickRunOptions());
    std::vector<std::string> log = test::SplitLines(controls.StatusText().str());
    log.erase(log.begin(), log.begin() + 4);  // the main page's lines
    return log;
  }
};

TEST_F(DownloadResourcesTest, DownloadsEachReferenceOnceAndListsWhatWasSaved) {
  server.Serve("/site/page.html",
               R"(<link rel="stylesheet" href="a/one.css"><link rel="stylesheet" href="b/two.css">)"
               R"(<script src="js/app.js"></script><img src="img/missing.gif">)");
  server.Serve("/site/a/one.css", Reply{200, "body{background:url(img/bg.gif)}", "text/css", {}});
  server.Serve("/site/b/two.css", Reply{200, "p{color:red}", "text/css", {}});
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
      "开始下载CSS文件内背景图片",
      "a/img/bg.gif 下载成功！",
      "运行完成！",
  };
  EXPECT_EQ(RunAndLog(), expected);

  EXPECT_EQ(ReadFileContents(data + "aone.css"), "body{background:url(imgbg.gif)}");
  EXPECT_EQ(ReadFileContents(data + "btwo.css"), "p{color:red}");
  EXPECT_EQ(ReadFileContents(data + "jsapp.js"), "var x;");
  EXPECT_EQ(ReadFileContents(data + "imgbg.gif"), "GIF89a-bg");
  EXPECT_EQ(ReadFileContents(data + "imgmissing.gif"), "from an earlier run");
  EXPECT_EQ(ReadFileContents(home.path() + "/temp.txt"),
            "a/one.css\r\nb/two.css\r\njs/app.js\r\na/img/bg.gif\r\n");
  EXPECT_EQ(ReadFileContents(home.path() + "/temp_css.txt"), "a/one.css\r\nb/two.css\r\n");
  // The failed image keeps its original address in the page.
  EXPECT_NE(ReadFileContents(mainPage).find(R"(<img src="img/missing.gif">)"), std::string::npos);

  EXPECT_EQ(server.RequestCount("/site/a/one.css"), 1u);
  EXPECT_EQ(server.RequestCount("/site/a/img/bg.gif"), 1u);
  EXPECT_EQ(server.RequestCount("/site/b/img/bg.gif"), 0u) << "no stylesheet under b/ names it";
}

TEST_F(DownloadResourcesTest, FailedStylesheetGivesNoBackgroundsAndIsNotListed) {
  server.Serve("/site/page.html", R"(<link rel="stylesheet" href="css/gone.css">)");
  const std::vector<std::string> expected = {
      "开始下载CSS文件",        "css/gone.css 下载失败！（HTTP 404）", "开始下载JS文件",
      "开始下载IMG图片",        "开始下载网页内CSS背景图片",          "开始下载网页内SWF文件",
      "开始下载CSS文件内背景图片", "运行完成！",
  };
  EXPECT_EQ(RunAndLog(), expected);
  EXPECT_EQ(ReadFileContents(home.path() + "/temp.txt"), "");
  EXPECT_EQ(ReadFileContents(home.path() + "/temp_css.txt"), "");
  EXPECT_FALSE(std::filesystem::exists(data + "cssgone.css"));
}

}  // namespace
}  // namespace lumivex
