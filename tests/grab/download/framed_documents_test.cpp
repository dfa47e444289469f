#include "grab/download/framed_documents.h"

#include <gtest/gtest.h>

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
using test::ScopedHome;
using test::TestServer;

std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

class FramedDocumentsTest : public ::testing::Test {
 protected:
  ScopedHome home;
  TestServer server;
  std::string mainPage = home.path() + "/copy.html";
  std::string data = home.path() + "/copydata/";

  // `text` with {SITE} standing for the server's base address.
  std::string Filled(const std::string& text) const { return ReplaceAll(text, "{SITE}", server.BaseUrl()); }

  std::vector<std::string> Run() {
    MemoryControls controls(Text(server.Url("/site/page.html").c_str()), Text(mainPage.c_str()));
    JobState job;
    outcome = RunGrab(controls, job, test::QuickRunOptions());
    return test::SplitLines(controls.StatusText().str());
  }

  RunOutcome outcome;
};

// A frameset whose frames hold frames: each document is fetched once, level
// by level, before the passes; frames of the third level's documents stay on
// the web; a frame naming the page links to the saved page; the documents'
// resources join the passes and are named once.
TEST_F(FramedDocumentsTest, FramesAreCopiedAsDocumentsUpToThreeLevels) {
  server.Serve("/site/page.html",
               R"(<frameset cols="50%,50%"><frame src="top.html"><frame src="sub/left.asp?id=1">)"
               R"(<frame src="top.html#again"><frame src="page.html"><frame src="gone.html"></frameset>)");
  server.Serve("/site/top.html", R"(<img src="img/t.png"><iframe src="/site/page.html"></iframe>)");
  server.Serve("/site/sub/left.asp", R"(<link rel=stylesheet href=s.css><iframe src="inner/"></iframe>)");
  server.Serve("/site/sub/s.css", test::Reply{200, "b{color:red}", "text/css", {}});
  server.Serve("/site/sub/inner/", R"(<frameset><frame src="../../deep.php"></frameset>)");
  server.Serve("/site/deep.php", R"(<iframe src="deeper.html"></iframe><img src="img/t.png">)");
  server.Serve("/site/deeper.html", "fourth level");
  server.Serve("/site/img/t.png", "PNG");

  const std::vector<std::string> expected = {
      "开始下载网页",
      "开始获取网页编码",
      "网页编码为： UTF-8",
      server.Url("/site/page.html") + " 下载成功！",
      "开始下载框架网页",
      "top.html 下载成功！",
      "sub/left.asp?id=1 下载成功！",
      "gone.html 下载失败！（HTTP 404）",
      "sub/inner/ 下载成功！",
      "sub/inner/../../deep.php 下载成功！",
      "开始下载CSS文件",
      "sub/s.css 下载成功！",
      "开始下载JS文件",
      "开始下载IMG图片",
      "img/t.png 下载成功！",
      "开始下载网页内CSS背景图片",
      "开始下载网页内SWF文件",
      "开始下载其他资源",
      "开始下载CSS文件内背景图片",
      "离线检查：本地 10 个，缺失 0 个，网络资源 2 个，外部链接 0 个",
      "副本不完整：未保存 1 个资源，打开时需联网",
      "共保存 7 个文件，失败 1 个；主页面：" + mainPage,
      "失败：" + server.Url("/site/gone.html") + "（HTTP 404）",
      "运行完成！",
  };
  EXPECT_EQ(Run(), expected);

  EXPECT_EQ(ReadFileContents(mainPage),
            Filled(R"(<frameset cols="50%,50%"><frame src="copydata/sitetop.html">)"
                   R"(<frame src="copydata/subleft_id=1.asp.html"><frame src="copydata/sitetop.html#again">)"
                   R"(<frame src="copy.html"><frame src="{SITE}/site/gone.html"></frameset>)"));
  EXPECT_EQ(ReadFileContents(data + "sitetop.html"), R"(<img src="imgt.png"><iframe src="../copy.html"></iframe>)");
  EXPECT_EQ(ReadFileContents(data + "subleft_id=1.asp.html"),
            R"(<link rel=stylesheet href=subs.css><iframe src="inner.html"></iframe>)");
  EXPECT_EQ(ReadFileContents(data + "inner.html"), R"(<frameset><frame src="sitedeep.php.html"></frameset>)");
  EXPECT_EQ(ReadFileContents(data + "sitedeep.php.html"),
            Filled(R"(<iframe src="{SITE}/site/deeper.html"></iframe><img src="imgt.png">)"));
  for (const char* path : {"/site/page.html", "/site/top.html", "/site/sub/left.asp", "/site/img/t.png"}) {
    EXPECT_EQ(server.RequestCount(path), 1u) << path;
  }
  EXPECT_EQ(server.RequestCount("/site/deeper.html"), 0u) << "a fourth level was followed";
  EXPECT_EQ(ReadFileContents(home.path() + "/temp.txt"),
            "top.html\r\nsub/left.asp?id=1\r\nsub/inner/\r\nsub/inner/../../deep.php\r\nsub/s.css\r\nimg/t.png\r\n");
}

// The HTML of an srcdoc is a document inside the attribute: its references
// resolve against the page, are fetched with the page's, and are written back
// escaped as the attribute needs, however it is quoted and nested. The src of
// an iframe with an srcdoc is never loaded, so it is only a link.
struct SrcdocCase {
  std::string name;
  std::string page;
  std::string copy;  // {SITE}: the server's base address
  std::vector<std::string> neverFetched{};
};

class SrcdocTest : public FramedDocumentsTest, public ::testing::WithParamInterface<SrcdocCase> {};

TEST_P(SrcdocTest, ReferencesAreRewrittenInsideTheAttribute) {
  const SrcdocCase& row = GetParam();
  server.Serve("/site/page.html", row.page);
  server.Serve("/site/img/s.png", "PNG");
  server.Serve("/site/s.css", test::Reply{200, "p{color:red}", "text/css", {}});
  server.Serve("/site/f.html", "<p>framed</p>");
  server.Serve("/site/ignored.html", "never shown");
  Run();
  EXPECT_EQ(ReadFileContents(mainPage), Filled(row.copy));
  for (const std::string& path : row.neverFetched) EXPECT_EQ(server.RequestCount(path), 0u) << path;
  EXPECT_EQ(outcome.offline.missing.size(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SrcdocTest,
    ::testing::Values(
        SrcdocCase{"DoubleQuotedWithASavedAndAFailedPicture",
                   R"(<iframe srcdoc="<p>Hi</p><img src=&quot;img/s.png&quot;>)"
                   R"(<img src=&quot;gone.php?a=1&amp;amp;b=2&quot;>" src="ignored.html"></iframe>)",
                   R"(<iframe srcdoc="<p>Hi</p><img src=&quot;copydata/imgs.png&quot;>)"
                   R"(<img src=&quot;{SITE}/site/gone.php?a=1&amp;amp;b=2&quot;>" src="{SITE}/site/ignored.html"></iframe>)",
                   {"/site/ignored.html"}},
        SrcdocCase{"SingleQuotedWithAStylesheetAndAFrame",
                   R"(<iframe srcdoc='<link rel=stylesheet href="s.css"><iframe src="f.html"></iframe>'></iframe>)",
                   R"(<iframe srcdoc='<link rel=stylesheet href="copydata/sites.css">)"
                   R"(<iframe src="copydata/sitef.html"></iframe>'></iframe>)"},
        SrcdocCase{"SrcdocInsideSrcdoc",
                   R"(<iframe srcdoc="<iframe srcdoc='<img src=&amp;quot;img/s.png&amp;quot;>'></iframe>"></iframe>)",
                   R"(<iframe srcdoc="<iframe srcdoc='<img src=&amp;quot;copydata/imgs.png&amp;quot;>'></iframe>"></iframe>)"}),
    [](const ::testing::TestParamInfo<SrcdocCase>& info) { return info.param.name; });

// A frame is copied as a document only when its answer is HTML, by its type
// or, without one, by its first bytes. Any other answer is a file of its own
// type, saved byte for byte and never scanned: the picture its text names is
// not fetched, and a browser opening the copy shows the text, never runs it.
struct FrameAnswerCase {
  std::string address;
  std::string contentType;  // empty: no type sent
  std::string body;         // every one names the picture p.png
  std::string savedName;
  bool scanned;
};

class FrameAnswerTest : public FramedDocumentsTest, public ::testing::WithParamInterface<FrameAnswerCase> {};

TEST_P(FrameAnswerTest, OnlyHtmlIsCopiedAsADocument) {
  const FrameAnswerCase& row = GetParam();
  server.Serve("/site/page.html", "<iframe src=\"" + row.address + "\"></iframe>");
  server.Serve(row.address, test::Reply{200, row.body, row.contentType, {}});
  server.Serve("/site/p.png", test::Reply{200, "PNG", "image/png", {}});
  Run();
  EXPECT_EQ(ReadFileContents(mainPage), "<iframe src=\"copydata/" + row.savedName + "\"></iframe>");
  const std::string saved = ReadFileContents(data + row.savedName);
  if (row.scanned) {
    EXPECT_EQ(server.RequestCount("/site/p.png"), 1u);
    EXPECT_NE(saved.find("sitep.png"), std::string::npos) << saved;
  } else {
    EXPECT_EQ(server.RequestCount("/site/p.png"), 0u) << "a frame's " << row.contentType << " answer was scanned";
    EXPECT_EQ(saved, row.body);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Answers, FrameAnswerTest,
    ::testing::Values(
        FrameAnswerCase{"/site/run.php", "text/javascript",
                        "<script>document.title='x'</script><img src=p.png>", "siterun.php.js", false},
        FrameAnswerCase{"/site/data", "application/json; charset=utf-8", R"({"a":"<img src=p.png>"})",
                        "sitedata.json", false},
        FrameAnswerCase{"/site/note.html", "text/plain", "<html><img src=p.png>", "sitenote.html.txt", false},
        FrameAnswerCase{"/site/blob.htm", "application/octet-stream", "<html><img src=p.png>",
                        "siteblob.htm.bin", false},
        FrameAnswerCase{"/site/odd.gif", "application/x-odd", "<html><img src=p.png>", "siteodd.gif", false},
        FrameAnswerCase{"/site/doc.php", "Text/HTML;charset=gbk", "<img src=p.png>", "sitedoc.php.html", true},
        FrameAnswerCase{"/site/x", "application/xhtml+xml", "<img src=\"p.png\"/>", "sitex.html", true},
        FrameAnswerCase{"/site/plain", "", " \n<!DOCTYPE html><img src=p.png>", "siteplain.html", true},
        FrameAnswerCase{"/site/words.html", "", "hello <img src=p.png>", "sitewords.html.txt", false}),
    [](const ::testing::TestParamInfo<FrameAnswerCase>& info) { return std::to_string(info.index); });

}  // namespace
}  // namespace lumivex
