// What a run names its files and how it shows the references it met:
// stylesheets end in ".css", a GBK page's long names are cut on its
// characters, and a chain of imports shows lines that do not grow with it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "grab/run/memory_controls.h"
#include "grab/names/short_hash.h"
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

class SavedNamesTest : public ::testing::Test {
 protected:
  ScopedHome home;
  TestServer server;
  std::string mainPage = home.path() + "/copy.html";
  std::string data = home.path() + "/copydata/";

  std::vector<std::string> RunAndLog() {
    MemoryControls controls(Text(server.Url("/site/page.html").c_str()), Text(mainPage.c_str()));
    JobState job;
    RunGrab(controls, job, test::QuickRunOptions());
    return test::SplitLines(controls.StatusText().str());
  }

  void ServeCss(const std::string& path, const std::string& css) {
    server.Serve(path, Reply{200, css, "text/css", {}});
  }

  bool Logged(const std::vector<std::string>& log, const std::string& line) {
    return std::find(log.begin(), log.end(), line) != log.end();
  }
};

// A browser applies a stylesheet opened from disk only when its name ends in
// ".css": linked and imported ones get it, pictures keep their names.
TEST_F(SavedNamesTest, StylesheetsAreSavedUnderNamesEndingInCss) {
  server.Serve("/site/page.html",
               R"(<link rel=stylesheet href="/theme/css"><link rel=stylesheet href="skin/style.php?theme=blue">)"
               R"(<img src="/theme/css-sprite">)");
  ServeCss("/theme/css", "@import \"print\"; body{background:url(bg)}");
  ServeCss("/theme/print", "p{}");
  ServeCss("/site/skin/style.php", "a{}");
  server.Serve("/theme/bg", Reply{200, "picture", "image/png", {}});
  server.Serve("/theme/css-sprite", Reply{200, "sprite", "image/png", {}});

  RunAndLog();
  EXPECT_EQ(ReadFileContents(data + "themecss.css"), "@import \"themeprint.css\"; body{background:url(themebg)}");
  EXPECT_EQ(ReadFileContents(data + "themeprint.css"), "p{}");
  EXPECT_EQ(ReadFileContents(data + "skinstyle_theme=blue.php.css"), "a{}");
  EXPECT_EQ(ReadFileContents(data + "themecss-sprite"), "sprite");
  EXPECT_EQ(ReadFileContents(mainPage),
            R"(<link rel=stylesheet href="copydata/themecss.css">)"
            R"(<link rel=stylesheet href="copydata/skinstyle_theme=blue.php.css">)"
            R"(<img src="copydata/themecss-sprite">)");
}

// Each stylesheet of a chain imports the next as "../d/N.css": the lines
// keep one length however deep the chain goes.
TEST_F(SavedNamesTest, ImportChainsShowLinesThatDoNotGrow) {
  constexpr int kDepth = 30;
  server.Serve("/site/page.html", R"(<link rel=stylesheet href="d/0.css">)");
  for (int n = 0; n < kDepth; ++n) {
    ServeCss("/site/d/" + std::to_string(n) + ".css", "@import \"../d/" + std::to_string(n + 1) + ".css\";");
  }
  ServeCss("/site/d/" + std::to_string(kDepth) + ".css", "b{background:url(../img/x.gif)}");
  server.Serve("/site/img/x.gif", Reply{200, "GIF89a", "image/gif", {}});

  const std::vector<std::string> log = RunAndLog();
  EXPECT_TRUE(Logged(log, "d/0.css 下载成功！"));
  for (int n = 1; n <= kDepth; ++n) {
    EXPECT_TRUE(Logged(log, "d/../d/" + std::to_string(n) + ".css 下载成功！")) << n;
  }
  EXPECT_TRUE(Logged(log, "d/../img/x.gif 下载成功！"));
  EXPECT_EQ(ReadFileContents(data + "d" + std::to_string(kDepth) + ".css"), "b{background:url(imgx.gif)}");
}

// A GBK page's long picture name is cut between its two-byte characters,
// not inside one, though the process reads texts as UTF-8.
TEST_F(SavedNamesTest, AGbkPagesLongNamesAreCutBetweenItsCharacters) {
  std::string file = "a";
  std::string fileInUtf8 = "a";
  for (int i = 0; i < 120; ++i) {
    file += "\xB0\xA1";            // 啊 in GBK
    fileInUtf8 += "\xE5\x95\x8A";  // and in UTF-8, as names are saved
  }
  const std::string path = "/site/p/" + file + ".jpg";
  server.Serve("/site/page.html",
               "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=gb2312\"><img src=\"p/" + file + ".jpg\">");
  server.Serve("/site/p/" + fileInUtf8 + ".jpg", Reply{200, "jpeg", "image/jpeg", {}});

  RunAndLog();
  // "p" + "a" and 59 characters of three bytes fill the 179 bytes before the hash.
  const std::string name =
      "pa" + fileInUtf8.substr(1, 177) + "-" + ShortHash(server.Url("/site/p/" + fileInUtf8 + ".jpg")) + ".jpg";
  EXPECT_EQ(ReadFileContents(data + name), "jpeg");
}

}  // namespace
}  // namespace lumivex
