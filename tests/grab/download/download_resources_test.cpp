#include "grab/download/download_resources.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "grab/run/memory_controls.h"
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

  // The log of a run after the main page's four lines and the frames step's
  // header (these pages have no frames; the header's place is pinned by the
  // run driver's and the framed documents' tests).
  std::vector<std::string> RunAndLog(RunOptions options = test::QuickRunOptions()) {
    MemoryControls controls(Text(server.Url("/site/page.html").c_str()), Text(mainPage.c_str()));
    JobState job;
    outcome = RunGrab(controls, job, options);
    std::vector<std::string> log = test::SplitLines(controls.StatusText().str());
    log.erase(log.begin(), log.begin() + 4);
    if (!log.empty() && log.front() == "开始下载框架网页") log.erase(log.begin());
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
      "离线检查：本地 6 个，缺失 0 个，网络资源 1 个，外部链接 0 个",
      "副本不完整：未保存 1 个资源，打开时需联网",
      "共保存 5 个文件，失败 1 个；主页面：" + mainPage,
      "失败：" + server.Url("/site/img/missing.gif") + "（HTTP 404）",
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

// What fails is said, nothing is saved for it, and the run goes on. An empty
// 200 is no failure: it is saved as the empty file it is.
TEST_F(DownloadResourcesTest, FailuresAreReportedAndNothingIsSaved) {
  server.Serve("/site/page.html",
               "<link rel=stylesheet href=css/gone.css><img src=empty.gif><img src=nobody.gif>"
               "<img src=reset.gif><img src=\"a\x1b]0;x\x07.gif\"><img src=ok.gif>");
  server.Serve("/site/empty.gif", Reply{204, "", "image/gif", {}});
  server.Serve("/site/reset.gif", Reply{205, "", "image/gif", {}});
  server.Serve("/site/nobody.gif", Reply{200, "", "image/gif", {}});
  server.Serve("/site/ok.gif", "ok");
  const std::vector<std::string> expected = {
      "开始下载CSS文件",          "css/gone.css 下载失败！（HTTP 404）",
      "开始下载JS文件",           "开始下载IMG图片",
      "empty.gif 下载失败！（HTTP 204）", "nobody.gif 下载成功！",
      "reset.gif 下载失败！（HTTP 205）", "ok.gif 下载成功！",
      "开始下载网页内CSS背景图片", "开始下载网页内SWF文件",
      "开始下载其他资源",          "开始下载CSS文件内背景图片",
  };
  const std::vector<std::string> log = RunAndLog();
  EXPECT_EQ(std::vector<std::string>(log.begin(), log.begin() + expected.size()), expected);
  EXPECT_EQ(ReadFileContents(home.path() + "/temp.txt"), "nobody.gif\r\nok.gif\r\n");
  EXPECT_EQ(ReadFileContents(home.path() + "/temp_css.txt"), "");
  EXPECT_FALSE(std::filesystem::exists(data + "cssgone.css"));
  EXPECT_FALSE(std::filesystem::exists(data + "shop.testempty.gif"));
  EXPECT_EQ(outcome.failures, 3);
  EXPECT_TRUE(std::filesystem::exists(data + "sitenobody.gif"));
  EXPECT_EQ(ReadFileContents(data + "sitenobody.gif"), "");
}

// Past the run's byte budget the remaining references are not fetched.
TEST_F(DownloadResourcesTest, StopsFetchingPastTheRunsBudget) {
  server.Serve("/site/page.html", "<img src=a.gif><img src=b.gif><img src=c.gif>");
  for (const char* path : {"/site/a.gif", "/site/b.gif", "/site/c.gif"}) {
    server.Serve(path, std::string(400, 'x'));
  }
  RunOptions options = test::QuickRunOptions();
  // One at a time: fetched ahead, any of them could be the one that passes the budget.
  options.jobs = 1;
  const std::size_t pageSize = 45;
  options.runByteBudget = pageSize + 500;
  const std::vector<std::string> log = RunAndLog(options);
  EXPECT_EQ(log[3], "a.gif 下载成功！");
  EXPECT_EQ(log[4], "b.gif 下载失败！（数据过大）");
  EXPECT_EQ(log[5], "c.gif 下载失败！（数据过大）");
  EXPECT_FALSE(std::filesystem::exists(data + "127.0.0.1_" + std::to_string(server.Port()) + "b.gif"));
  EXPECT_EQ(outcome.failures, 2);
}

// An address guessed from a script's text that brings nothing is said as such
// and is no failure; a list of addresses in one string is each of them; a
// guess that a stylesheet names as well is a real reference again.
TEST_F(DownloadResourcesTest, FailedGuessesFromScriptTextAreNoFailures) {
  server.Serve("/site/page.html",
               "<link rel=stylesheet href=s.css><script>var f = \"fonts/a.woff2,fonts/a.woff\";"
               "var g = 'img/gone.png', h = 'img/shared.png';</script>");
  ServeCss("/site/s.css", "b{background:url(img/shared.png)}");
  server.Serve("/site/fonts/a.woff2", "w2");
  server.Serve("/site/fonts/a.woff", "w1");
  const std::vector<std::string> log = RunAndLog();
  const auto has = [&](const std::string& line) { return std::find(log.begin(), log.end(), line) != log.end(); };
  EXPECT_TRUE(has("fonts/a.woff2 下载成功！"));
  EXPECT_TRUE(has("fonts/a.woff 下载成功！"));
  EXPECT_TRUE(has("img/gone.png 未下载（由脚本文字猜测的地址：HTTP 404）"));
  EXPECT_TRUE(has("img/shared.png 下载失败！（HTTP 404）"));
  EXPECT_EQ(outcome.failures, 1) << "only the address the stylesheet names";
  const std::string page = ReadFileContents(mainPage);
  EXPECT_NE(page.find("\"copydata/fontsa.woff2,copydata/fontsa.woff\""), std::string::npos) << page;
  EXPECT_NE(page.find("'img/gone.png'"), std::string::npos) << "a failed guess leaves the script as it was";
}

// A server that answers only the exact query: the page's "&amp;" is sent as
// "&"; the copy links the saved file, and what stays on the server is linked
// absolute with "&amp;" again, so the page stays valid.
TEST_F(DownloadResourcesTest, AddressesAreSentWithTheirCharacterReferencesDecoded) {
  server.Serve("/site/page.html",
               R"(<script src="load.php?lang=zh&amp;v=2"></script><a href="list.php?a=1&amp;b=2">l</a>)");
  server.Respond("/site/load.php", [](const test::RecordedRequest& request) {
    if (request.target != "/site/load.php?lang=zh&v=2") return Reply{404, "wrong query", "text/plain", {}};
    return Reply{200, "var zh;", "text/javascript", {}};
  });
  const std::vector<std::string> log = RunAndLog();
  EXPECT_EQ(log.at(2), "load.php?lang=zh&v=2 下载成功！");
  EXPECT_EQ(outcome.failures, 0);
  EXPECT_EQ(ReadFileContents(mainPage),
            R"(<script src="copydata/siteload_lang=zh_v=2.php"></script>)"
            R"(<a href=")" + server.Url("/site/list.php?a=1&amp;b=2") + R"(">l</a>)");
  EXPECT_EQ(ReadFileContents(data + "siteload_lang=zh_v=2.php"), "var zh;");
}

// A GBK page's Chinese path is requested as UTF-8, its query in GBK; the file
// is saved under its name in UTF-8 and linked percent-encoded, which a
// browser reading the page as GBK finds.
TEST_F(DownloadResourcesTest, AGbkPagesChineseAddressesAreSentAsBrowsersSendThem) {
  const std::string gbkPage =
      "<meta charset=gbk><img src=\"/upload/\xCD\xBC\xC6\xAC/\xBA\xE1\xB7\xF9.jpg\">"  // /upload/图片/横幅.jpg
      "<img src=\"pic.asp?name=\xBA\xE1\xB7\xF9&amp;s=1\">"                           // pic.asp?name=横幅&s=1
      "<link rel=stylesheet href=s.css>";
  server.Serve("/site/page.html", Reply{200, gbkPage, "text/html", {}});
  // Read in the page's charset: url(图.png?n=横).
  ServeCss("/site/s.css", "b{background:url(\xCD\xBC.png?n=\xBA\xE1)}");
  server.Respond("/site/\xE5\x9B\xBE.png", [](const test::RecordedRequest& request) {
    if (request.target != "/site/%E5%9B%BE.png?n=%BA%E1") return Reply{404, "wrong query", "text/plain", {}};
    return Reply{200, "bg", "image/png", {}};
  });
  server.Serve("/upload/\xE5\x9B\xBE\xE7\x89\x87/\xE6\xA8\xAA\xE5\xB9\x85.jpg", "banner");
  server.Respond("/site/pic.asp", [](const test::RecordedRequest& request) {
    if (request.target != "/site/pic.asp?name=%BA%E1%B7%F9&s=1") return Reply{404, "wrong query", "text/plain", {}};
    return Reply{200, "picture", "image/jpeg", {}};
  });
  const std::vector<std::string> log = RunAndLog();
  EXPECT_EQ(log.at(4), "/upload/\xE5\x9B\xBE\xE7\x89\x87/\xE6\xA8\xAA\xE5\xB9\x85.jpg 下载成功！");
  EXPECT_EQ(log.at(5), "pic.asp?name=\xE6\xA8\xAA\xE5\xB9\x85&s=1 下载成功！");
  EXPECT_EQ(log.at(10), "\xE5\x9B\xBE.png?n=\xE6\xA8\xAA 下载成功！");
  EXPECT_EQ(outcome.failures, 0);
  EXPECT_EQ(server.RequestCount("/upload/\xE5\x9B\xBE\xE7\x89\x87/\xE6\xA8\xAA\xE5\xB9\x85.jpg"), 1u);
  for (const test::RecordedRequest& request : server.Requests()) {
    if (request.path.starts_with("/upload/")) {
      EXPECT_EQ(request.target, "/upload/%E5%9B%BE%E7%89%87/%E6%A8%AA%E5%B9%85.jpg");
    }
  }
  const std::string banner = "\xE5\x9B\xBE\xE7\x89\x87\xE6\xA8\xAA\xE5\xB9\x85.jpg";  // 图片横幅.jpg
  EXPECT_EQ(ReadFileContents(data + banner), "banner");
  EXPECT_EQ(ReadFileContents(mainPage),
            "<meta charset=gbk><img src=\"copydata/%E5%9B%BE%E7%89%87%E6%A8%AA%E5%B9%85.jpg\">"
            "<img src=\"copydata/sitepic_name=%E6%A8%AA%E5%B9%85_s=1.asp\">"
            "<link rel=stylesheet href=copydata/sites.css>");
  EXPECT_EQ(ReadFileContents(data + "sites.css"), "b{background:url(site%E5%9B%BE_n=%E6%A8%AA.png)}");
  EXPECT_EQ(ReadFileContents(data + "sitepic_name=\xE6\xA8\xAA\xE5\xB9\x85_s=1.asp"), "picture");
  EXPECT_EQ(outcome.offline.missing.size(), 0u);
}

// Every relative reference resolves against the first <base href>; the copy
// keeps the base's target but not its href, so its local links stay local.
TEST_F(DownloadResourcesTest, ReferencesResolveAgainstTheBaseWhichTheCopyDrops) {
  server.Serve("/site/page.html",
               R"(<base target=_blank href="/assets/v2/"><base href="/elsewhere/">)"
               R"(<img src="a.png"><a href="doc.html">d</a><style>b{background:url(b.png)}</style>)");
  server.Serve("/assets/v2/a.png", "a");
  server.Serve("/assets/v2/b.png", "b");
  const std::vector<std::string> log = RunAndLog();
  EXPECT_EQ(log.at(3), "a.png 下载成功！");
  EXPECT_EQ(log.at(5), "b.png 下载成功！");
  EXPECT_EQ(outcome.failures, 0);
  EXPECT_EQ(ReadFileContents(mainPage),
            R"(<base target=_blank><base>)"
            R"(<img src="copydata/v2a.png"><a href=")" + server.Url("/assets/v2/doc.html") +
                R"(">d</a><style>b{background:url(copydata/v2b.png)}</style>)");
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
