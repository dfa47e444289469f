/*
 * Drives RunGrab end to end against a local TestServer and checks what it writes and logs. Each
 * test builds MemoryControls holding the page address and the main-page path, runs one grab with
 * QuickRunOptions, then compares the saved copy, the data folder beside it, the RunOutcome and the
 * status lines. The log follows a fixed order: the page fetch and its charset, one header line for
 * each pass, the offline check, the summary, any failure lines and the completion line. A JobState
 * kept across runs makes each later run take a fresh default path instead of the one in the box.
 */
#include "grab/run_driver.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "grab/run/memory_controls.h"
#include "grab/run/save_locations.h"
#include "primitives/files/files.h"
#include "support/quick_run.h"
#include "support/scoped_env.h"
#include "support/test_server.h"

namespace lumivex {
namespace {

using test::ReadFileContents;
using test::ScopedHome;
using test::TestServer;
using test::WriteFileContents;

// Returns the status log as separate lines, the form in which the tests compare it.
std::vector<std::string> StatusLines(MemoryControls& controls) {
  return test::SplitLines(controls.StatusText().str());
}

// The frames step comes first: framed documents are fetched before the passes.
const std::vector<std::string> kEmptyPasses = {
    "开始下载框架网页",          "开始下载CSS文件",         "开始下载JS文件",        "开始下载IMG图片",
    "开始下载网页内CSS背景图片", "开始下载网页内SWF文件", "开始下载其他资源",
    "开始下载CSS文件内背景图片",
};

// Takes head by value and appends tail, so expected logs can be built from shared pieces without
// changing those pieces.
std::vector<std::string> Join(std::vector<std::string> head, const std::vector<std::string>& tail) {
  head.insert(head.end(), tail.begin(), tail.end());
  return head;
}

// Each test gets its own home folder and server. The main page copy.html puts its data in
// copydata/ beside it.
class RunGrabTest : public ::testing::Test {
 protected:
  ScopedHome home;
  TestServer server;
  std::string mainPage = home.path() + "/copy.html";
};

TEST_F(RunGrabTest, SavesThePageByteForByteAndLogsEachStep) {
  // The explicit length 42 makes the string keep the zero byte and the text after it, and the
  // saved copy must match every byte.
  const std::string body = std::string("<html><body>hello\0after zero</body></html>", 42);
  server.Serve("/page.html", test::Reply{200, body, "text/html", {}});
  MemoryControls controls(Text(server.Url("/page.html").c_str()), Text(mainPage.c_str()));
  // This is set before the run so the test can show that the run clears it when done.
  controls.SetPageAddressReadOnly(true);
  JobState job;

  const RunOutcome outcome = RunGrab(controls, job, test::QuickRunOptions());

  EXPECT_TRUE(outcome.mainPageSaved);
  EXPECT_EQ(ReadFileContents(mainPage), body);
  const std::vector<std::string> expected = Join(
      Join({"开始下载网页", "开始获取网页编码", "网页编码为： UTF-8", server.Url("/page.html") + " 下载成功！"},
           kEmptyPasses),
      {"离线检查：本地 0 个，缺失 0 个，网络资源 0 个，外部链接 0 个", "共保存 1 个文件，失败 0 个；主页面：" + mainPage,
       "运行完成！"});
  EXPECT_EQ(StatusLines(controls), expected);
  EXPECT_FALSE(controls.PageAddressReadOnly());
  // The job records that a run happened, which sends the next run to a new default path, and it
  // keeps the server's base address as the site root.
  EXPECT_TRUE(job.hasRunBefore);
  EXPECT_EQ(job.siteRoot.str(), server.BaseUrl());
  ASSERT_EQ(server.RequestCount(), 1u) << "the page is fetched once per run";
}

// A gb2312 meta is reported as GBK2312, the word the log uses for that charset family.
TEST_F(RunGrabTest, ReportsTheGbFamilyCharset) {
  server.Serve("/gb.html", R"(<meta http-equiv="Content-Type" content="text/html; charset=gb2312">)");
  MemoryControls controls(Text(server.Url("/gb.html").c_str()), Text(mainPage.c_str()));
  JobState job;
  RunGrab(controls, job, test::QuickRunOptions());
  EXPECT_EQ(StatusLines(controls).at(2), "网页编码为： GBK2312");
}

// The charset follows the order browsers take: the header's charset before
// the page's meta.
TEST_F(RunGrabTest, ReportsTheCharsetTheHeaderNamesBeforeTheMeta) {
  struct Case {
    const char* contentType;
    const char* page;
    const char* line;
  };
  // In the second and third rows the header wins over the meta. A header naming iso-8859-1 does
  // not decide, and the meta's gbk is reported. With no charset named anywhere, UTF-8 is reported.
  const Case cases[] = {
      {"text/html; charset=gbk", "<p>", "网页编码为： GBK2312"},
      {"text/html; charset=GB2312", "<meta charset=utf-8>", "网页编码为： GBK2312"},
      {"text/html; charset=utf-8", "<meta charset=gbk>", "网页编码为： UTF-8"},
      {"text/html; charset=iso-8859-1", "<meta charset=gbk>", "网页编码为： GBK2312"},
      {"text/html", "<p>", "网页编码为： UTF-8"},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.contentType);
    server.Serve("/page.html", test::Reply{200, row.page, row.contentType, {}});
    MemoryControls controls(Text(server.Url("/page.html").c_str()), Text(mainPage.c_str()));
    JobState job;
    RunGrab(controls, job, test::QuickRunOptions());
    EXPECT_EQ(StatusLines(controls).at(2), row.line);
  }
}

// A GBK page (and a framed document) whose charset only the header names:
// its Chinese addresses are read as GBK and fetched as UTF-8 paths, saved
// under readable names, and the copies declare GBK, having no header.
TEST_F(RunGrabTest, CharsetFromTheHeaderIsReadAndDeclaredInTheCopy) {
  // "图片/标志.png" and "框架.html" in GBK.
  const std::string picture = "\xCD\xBC\xC6\xAC/\xB1\xEA\xD6\xBE.png";
  const std::string frame = "\xBF\xF2\xBC\xDC.html";
  server.Serve("/site/page.html", test::Reply{200, "<html><head><title>t</title></head><body><img src=\"" + picture +
                                                  "\"><iframe src=\"" + frame + "\"></iframe>",
                                         "text/html; charset=gbk", {}});
  // The server is keyed by the UTF-8 paths, so these fetches succeed only if the GBK references
  // are converted before they are requested.
  server.Serve("/site/框架.html", test::Reply{200, "<img src=\"" + picture + "\">", "text/html; charset=GBK", {}});
  server.Serve("/site/图片/标志.png", test::Reply{200, "PNG", "image/png", {}});
  MemoryControls controls(Text(server.Url("/site/page.html").c_str()), Text(mainPage.c_str()));
  JobState job;
  const RunOutcome outcome = RunGrab(controls, job, test::QuickRunOptions());

  EXPECT_EQ(StatusLines(controls).at(2), "网页编码为： GBK2312");
  EXPECT_EQ(outcome.failures, 0) << controls.StatusText().str();
  // The image is named by both the page and the frame, yet it is fetched once.
  EXPECT_EQ(server.RequestCount("/site/图片/标志.png"), 1u);
  const std::string data = home.path() + "/copydata/";
  EXPECT_EQ(ReadFileContents(data + "图片标志.png"), "PNG");
  // The copy gains a meta declaring GBK at the start of head, and its local links are
  // percent-encoded. The image is saved directly in the data folder, with its folder name joined
  // to its file name.
  EXPECT_EQ(ReadFileContents(mainPage),
            "<html><head><meta charset=\"GBK\"><title>t</title></head><body>"
            "<img src=\"copydata/%E5%9B%BE%E7%89%87%E6%A0%87%E5%BF%97.png\">"
            "<iframe src=\"copydata/site%E6%A1%86%E6%9E%B6.html\"></iframe>");
  // The frame is saved inside the data folder, so it links the image relative to that folder.
  // Having no head, it gets the meta at its very start.
  EXPECT_EQ(ReadFileContents(data + "site框架.html"),
            "<meta charset=\"GBK\"><img src=\"%E5%9B%BE%E7%89%87%E6%A0%87%E5%BF%97.png\">");
}

// An error status, and an empty page (saved, it would replace an older copy
// by nothing), leave the existing file alone.
TEST_F(RunGrabTest, FailedPageIsReportedAndLeavesAnExistingFileAlone) {
  struct Case {
    const char* path;
    test::Reply reply;
    const char* reason;
  };
  // A 404, an empty 200 and a 204 each fail the page with its own reason. The older copy is
  // rewritten before each case to show that it survives.
  const std::vector<Case> cases = {
      {"/missing.html", test::Reply{404, "<h1>Not here</h1>", "text/html", {}}, "HTTP 404"},
      {"/empty.html", test::Reply{200, "", "text/html", {}}, "网页为空"},
      {"/no-content.html", test::Reply{204, "", "text/html", {}}, "HTTP 204"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    server.Serve(c.path, c.reply);
    WriteFileContents(mainPage, "earlier copy");
    const std::string address = server.Url(c.path);
    MemoryControls controls(Text(address.c_str()), Text(mainPage.c_str()));
    JobState job;

    const RunOutcome outcome = RunGrab(controls, job, test::QuickRunOptions());

    EXPECT_FALSE(outcome.mainPageSaved);
    EXPECT_EQ(ReadFileContents(mainPage), "earlier copy");
    const std::vector<std::string> expected = {"开始下载网页", "开始获取网页编码", "网页编码为： UTF-8",
                                               address + " 下载失败！（" + c.reason + "）",
                                               std::string("主页面未保存：") + c.reason, "运行完成！"};
    EXPECT_EQ(StatusLines(controls), expected);
    // No data folder is made when the page itself fails.
    EXPECT_FALSE(std::filesystem::exists(home.path() + "/copydata"));
  }
}

TEST_F(RunGrabTest, NothingListeningIsACannotConnectFailureWithNoFile) {
  int freePort = 0;
  {
    TestServer closed;
    freePort = closed.Port();
  }
  const std::string address = "http://127.0.0.1:" + std::to_string(freePort) + "/page.html";
  MemoryControls controls(Text(address.c_str()), Text(mainPage.c_str()));
  JobState job;

  EXPECT_FALSE(RunGrab(controls, job, test::QuickRunOptions()).mainPageSaved);
  EXPECT_EQ(StatusLines(controls).at(3), address + " 下载失败！（无法连接）");
  EXPECT_EQ(StatusLines(controls).back(), "运行完成！");
  // A failed connection creates no main-page file at all.
  EXPECT_FALSE(std::filesystem::exists(mainPage));
}

TEST_F(RunGrabTest, UnwritablePathIsReportedAsSuch) {
  server.Serve("/page.html", "<p>x</p>");
  const std::string address = server.Url("/page.html");
  // The path names folders that do not exist. The failure is reported on the fourth line, in place
  // of the success line.
  MemoryControls controls(Text(address.c_str()), Text((home.path() + "/no/such/folder/a.html").c_str()));
  JobState job;
  EXPECT_FALSE(RunGrab(controls, job, test::QuickRunOptions()).mainPageSaved);
  EXPECT_EQ(StatusLines(controls).at(3), address + " 下载失败！（无法写入文件）");
}

TEST_F(RunGrabTest, AddressWithoutSchemeIsFetchedOverHttp) {
  server.Serve("/page.html", "<p>x</p>");
  const std::string bare = server.Url("/page.html").substr(std::string("http://").size());
  MemoryControls controls(Text(bare.c_str()), Text(mainPage.c_str()));
  JobState job;
  EXPECT_TRUE(RunGrab(controls, job, test::QuickRunOptions()).mainPageSaved);
  EXPECT_EQ(ReadFileContents(mainPage), "<p>x</p>");
}

TEST_F(RunGrabTest, LaterRunStartsAfreshUnderTheNextDefaultPath) {
  server.Serve("/page.html", "<p>x</p>");
  MemoryControls controls(Text(server.Url("/page.html").c_str()), Text(mainPage.c_str()));
  JobState job;
  RunGrab(controls, job, test::QuickRunOptions());

  // The second run with the same job takes a default path. The fresh home has no counter, so it is
  // index0.html, and both the main-page and data-path boxes are rewritten to match.
  RunGrab(controls, job, test::QuickRunOptions());

  EXPECT_EQ(controls.MainPagePath().str(), home.path() + "/index0.html");
  EXPECT_EQ(ReadFileContents(home.path() + "/index0.html"), "<p>x</p>");
  EXPECT_EQ(controls.DataPath().str(), home.path() + "/index0data/");
  // The completion line gets no line end, so the next run's first message continues it on the same
  // line.
  EXPECT_NE(controls.StatusText().str().find("运行完成！开始下载网页"), std::string::npos)
      << "the next run's first line follows the completion message";
}

// A path edited while the run goes on takes effect for the next run only:
// the page and its data folder stay together.
class PathEditedDuringRun : public MemoryControls {
 public:
  using MemoryControls::MemoryControls;
  // This path is put into the box when the run logs its first line.
  Text editedPath;

 protected:
  // This fires when the first message is appended with its line end, which is after the run has
  // already read the main-page path.
  void OnStatusAppended(const Text& piece) override {
    if (TextEquals(piece, "开始下载网页\r\n")) SetMainPagePath(editedPath);
  }
};

TEST_F(RunGrabTest, MainPagePathIsReadOnceForTheWholeRun) {
  server.Serve("/site/page.html", R"(<img src="a.gif">)");
  server.Serve("/site/a.gif", test::Reply{200, "GIF89a", "image/gif", {}});
  PathEditedDuringRun controls(Text(server.Url("/site/page.html").c_str()), Text(mainPage.c_str()));
  controls.editedPath = Text((home.path() + "/other.html").c_str());
  JobState job;

  RunGrab(controls, job, test::QuickRunOptions());

  // The page and its image land under copy.html and copydata, the path read at the start. Nothing
  // is written under the edited name or its data folder.
  EXPECT_EQ(ReadFileContents(mainPage), R"(<img src="copydata/sitea.gif">)");
  EXPECT_EQ(ReadFileContents(home.path() + "/copydata/sitea.gif"), "GIF89a");
  EXPECT_FALSE(std::filesystem::exists(home.path() + "/other.html"));
  EXPECT_FALSE(std::filesystem::exists(home.path() + "/otherdata"));
}

}  // namespace
}  // namespace lumivex

namespace lumivex {
namespace {

// The finished copy is read back: local files that exist, files that went
// missing (one is deleted through the test hook), resources on the network and
// hyperlinks, which the copy does not need. Asked not to list the last two,
// the check counts them all the same and holds none. A string of script code
// is no reference of the copy: not counted, and the markup after it is read.
TEST_F(RunGrabTest, OfflineCheckCountsLocalMissingAndNetworkReferences) {
  // The address in the script string must not be counted, and #top is not counted as a link. Port
  // 1 makes d.gif and f.gif fail to fetch, so they stay network resources.
  server.Serve("/page.html",
               "<script>var api = 'https://127.0.0.1:1/api/items';</script>"
               "<link rel=stylesheet href=a.css><img src=b.gif><img src=c.gif>"
               "<img src=https://127.0.0.1:1/d.gif><a href=other.html>o</a><a href=#top>t</a>");
  // f.gif is protocol-relative, so it is listed with http:, the page's own scheme.
  server.Serve("/a.css", test::Reply{200, "x{background:url(e.gif)}y{background:url(//127.0.0.1:1/f.gif)}",
                                     "text/css", {}});
  for (const char* path : {"/b.gif", "/c.gif", "/e.gif"}) server.Serve(path, "gif");
  for (const bool listed : {true, false}) {
    SCOPED_TRACE(listed ? "listed" : "counted only");
    MemoryControls controls(Text(server.Url("/page.html").c_str()), Text(mainPage.c_str()));
    JobState job;
    RunOptions options = test::QuickRunOptions();
    options.listOfflineAddresses = listed;
    // Saved names here are host_port followed by the file name. The hook deletes c.gif after it
    // was saved and before the check, so the check finds it missing.
    const std::string removed = home.path() + "/copydata/127.0.0.1_" + std::to_string(server.Port()) + "c.gif";
    options.beforeOfflineCheck = [&] { std::filesystem::remove(removed); };

    const RunOutcome outcome = RunGrab(controls, job, options);

    EXPECT_EQ(outcome.offline.local, 3);  // a.css, b.gif, and e.gif in the stylesheet
    ASSERT_EQ(outcome.offline.missing.size(), 1u);
    EXPECT_NE(outcome.offline.missing[0].str().find("c.gif"), std::string::npos);
    EXPECT_EQ(outcome.offline.networkCount, 2u);
    EXPECT_EQ(outcome.offline.linkCount, 1u);
    std::vector<std::string> network;
    for (const Text& address : outcome.offline.network) network.push_back(address.str());
    std::vector<std::string> links;
    for (const Text& address : outcome.offline.links) links.push_back(address.str());
    // What failed or was never fetched stands as an absolute address.
    const std::vector<std::string> listedNetwork = {"https://127.0.0.1:1/d.gif", "http://127.0.0.1:1/f.gif"};
    const std::vector<std::string> listedLinks = {server.Url("/other.html")};
    EXPECT_EQ(network, listed ? listedNetwork : std::vector<std::string>{});
    EXPECT_EQ(links, listed ? listedLinks : std::vector<std::string>{});
    // Counted from the end, the lines are: the offline line, the incompleteness line, the summary,
    // two failure lines and the completion line.
    const std::vector<std::string> lines = StatusLines(controls);
    EXPECT_EQ(lines.at(lines.size() - 6), "离线检查：本地 3 个，缺失 1 个，网络资源 2 个，外部链接 1 个");
    EXPECT_EQ(lines.at(lines.size() - 5), "副本不完整：未保存 2 个资源，打开时需联网");
    // Five files are saved: the page, a.css, b.gif, c.gif and e.gif. The two failures are d.gif
    // and f.gif.
    EXPECT_EQ(lines.at(lines.size() - 4), "共保存 5 个文件，失败 2 个；主页面：" + mainPage);
  }
}

// A 2 MiB page of references that rewrite to longer links: rewritten whole,
// and left as fetched when the result would pass the size cap.
TEST_F(RunGrabTest, LargePageRewritesWholeOrNotAtAll) {
  std::string page;
  while (page.size() < (std::size_t{2} << 20)) page += "<a href=x>x</a><img src=i.gif>";
  server.Serve("/page.html", page);
  server.Serve("/i.gif", "gif");
  // The 256 MiB cap leaves room for the rewrite; the 3 MiB cap does not.
  for (const std::uint64_t cap : {std::uint64_t{256} << 20, std::uint64_t{3} << 20}) {
    SCOPED_TRACE(cap);
    MemoryControls controls(Text(server.Url("/page.html").c_str()), Text(mainPage.c_str()));
    JobState job;
    RunOptions options = test::QuickRunOptions();
    options.fetch.maxBodyBytes = cap;
    RunGrab(controls, job, options);
    const std::string saved = ReadFileContents(mainPage);
    if (cap > (std::uint64_t{3} << 20)) {
      EXPECT_GT(saved.size(), page.size());
      // Every href=x was rewritten, so none is left in the copy.
      EXPECT_EQ(saved.find("href=x>"), std::string::npos);
    } else {
      EXPECT_EQ(saved, page);
      // Over the cap, the page is saved exactly as fetched, and one line says its links were not
      // rewritten.
      EXPECT_NE(controls.StatusText().str().find(mainPage + " 链接未改写（改写后超过大小上限）"), std::string::npos);
    }
  }
}

// Tab, CR and LF leave a reference before it is used, as in a browser; any
// other control byte keeps it from being fetched, and the log shows such
// bytes escaped, never raw.
TEST_F(RunGrabTest, ControlBytesInReferencesNeitherBreakTheListNorReachTheLog) {
  // The first image's name is split by CR and LF, which are dropped, giving ab.gif. The other
  // control bytes in the next three references keep those references from being fetched.
  server.Serve("/page.html",
               "<img src=\"a\r\n\r\nb.gif\"><img src=\"c\x1a.gif\"><img src=\"\x1b]0;title\x07.gif\">"
               "<a href=\"\x1b[31mx\">x</a><img src=d.gif>");
  server.Serve("/ab.gif", "ab");
  server.Serve("/d.gif", "d");
  MemoryControls controls(Text(server.Url("/page.html").c_str()), Text(mainPage.c_str()));
  JobState job;

  RunGrab(controls, job, test::QuickRunOptions());

  // temp.txt in the home folder lists the references that get fetched, one per CRLF-ended line;
  // only ab.gif and d.gif are there.
  EXPECT_EQ(ReadFileContents(home.path() + "/temp.txt"), "ab.gif\r\nd.gif\r\n");
  const std::string log = controls.StatusText().str();
  EXPECT_EQ(log.find('\x1b'), std::string::npos);
  EXPECT_EQ(log.find('\x1a'), std::string::npos);
  EXPECT_EQ(server.RequestCount(), 3u) << "the page, ab.gif and d.gif";
  // A reference that is not fetched stays in the copy unchanged, control bytes included.
  EXPECT_NE(ReadFileContents(mainPage).find("\x1b[31mx"), std::string::npos) << "left as it was";
}

TEST(AppendStatus, ShowsControlBytesEscaped) {
  MemoryControls controls;
  // Each control byte becomes \x followed by two lower-case hex digits. This covers DEL and also
  // tab, even though tab is only dropped from references. Other text is kept, and the line gets
  // CRLF.
  AppendStatus(controls, "a\x1b[31mb\x7f\tc 下载成功！");
  EXPECT_EQ(controls.StatusText().str(), "a\\x1b[31mb\\x7f\\x09c 下载成功！\r\n");
}

}  // namespace
}  // namespace lumivex

namespace lumivex {
namespace {

// A later run whose default path cannot be had (another run holds the counter
// file) saves nothing, rather than overwrite the last copy.
TEST_F(RunGrabTest, LaterRunWithoutADefaultPathSavesNothing) {
  server.Serve("/page.html", "<p>first</p>");
  MemoryControls controls(Text(server.Url("/page.html").c_str()), Text(mainPage.c_str()));
  JobState job;
  RunGrab(controls, job, test::QuickRunOptions());
  server.Serve("/page.html", "<p>second</p>");
  // After the first run, the test holds the counter exclusively, so the second run cannot get its
  // default path.
  const FileNumber held = OpenFile(CounterFilePath(), OpenMode::ReadWrite, ShareMode::Exclusive);
  ASSERT_NE(held, 0);

  const RunOutcome outcome = RunGrab(controls, job, test::QuickRunOptions());
  CloseFile(held);

  EXPECT_FALSE(outcome.mainPageSaved);
  // The second run saves nothing rather than overwrite, so the first copy is kept.
  EXPECT_EQ(ReadFileContents(mainPage), "<p>first</p>");
  const std::vector<std::string> lines = StatusLines(controls);
  // The refusal follows the first run's completion on the same line. Next comes the reason the
  // page went unsaved, then the run's own completion line.
  EXPECT_EQ(std::vector<std::string>(lines.end() - 3, lines.end()),
            (std::vector<std::string>{"运行完成！默认文件名编号文件被占用，未指定默认保存地址",
                                      "主页面未保存：未指定默认保存地址", "运行完成！"}));
}

}  // namespace
}  // namespace lumivex
