// The command line's contract, as a user meets it: where the page goes, what
// is printed, the usage error and the exit status of real runs.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cli/child_process.h"
#include "cli/quiet_lines.h"
#include "primitives/files/files.h"
#include "support/quick_run.h"
#include "support/temp_dir.h"
#include "support/test_server.h"

namespace lumivex {
namespace {

namespace fs = std::filesystem;

using test::ProgramRun;
using test::ReadFileContents;
using test::TempDir;
using test::TestServer;

class CliTest : public ::testing::Test {
 protected:
  TempDir home;
  TempDir work;

  ProgramRun Cli(const std::vector<std::string>& arguments) {
    test::ProgramSettings settings;
    settings.workingFolder = work.path();
    settings.environment["LUMIVEX_HOME"] = home.path();
    settings.environment["no_proxy"] = "127.0.0.1";
    settings.deadline = std::chrono::seconds(60);
    return test::RunProgram(LUMIVEX_CLI_PATH, arguments, settings);
  }

  std::string InWork(const std::string& relative) const { return work.path() + "/" + relative; }
};

// An address on which nothing listens: the port of a server that has gone.
std::string ClosedAddress() {
  int freePort = 0;
  {
    TestServer closed;
    freePort = closed.Port();
  }
  return "http://127.0.0.1:" + std::to_string(freePort) + "/page.html";
}

// The frames step's header, then the passes'.
const char* const kPassHeaders =
    "开始下载框架网页\n开始下载CSS文件\n开始下载JS文件\n开始下载IMG图片\n开始下载网页内CSS背景图片\n"
    "开始下载网页内SWF文件\n开始下载其他资源\n开始下载CSS文件内背景图片\n";

TEST_F(CliTest, PrintsTheStatusLogAndSavesWhereOutputSays) {
  TestServer server;
  server.Serve("/page.html", "<p>hello</p>");
  fs::create_directory(InWork("out"));

  const ProgramRun run = Cli({server.Url("/page.html"), "-o", "out/index.html", "--scan-pause", "0"});

  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(ReadFileContents(InWork("out/index.html")), "<p>hello</p>");
  EXPECT_EQ(run.out, "开始下载网页\n开始获取网页编码\n网页编码为： UTF-8\n" + server.Url("/page.html") +
                         " 下载成功！\n" + kPassHeaders +
                         "离线检查：本地 0 个，缺失 0 个，网络资源 0 个，外部链接 0 个\n" +
                         "共保存 1 个文件，失败 0 个；主页面：" + InWork("out/index.html") + "\n运行完成！\n");
  EXPECT_TRUE(fs::is_directory(InWork("out/indexdata")));
  // Standard error is no terminal here: no progress on it.
  EXPECT_EQ(run.err, "");
}

TEST_F(CliTest, OutputCreatesMissingFoldersAndFillsFolders) {
  fs::create_directory(InWork("existing"));
  struct Case {
    const char* name;
    std::string output;    // as given to -o
    std::string saved;     // where the page lands, under the working folder
  };
  const Case cases[] = {
      {"missing folders of a file path", "new/deeper/page.html", "new/deeper/page.html"},
      {"an existing folder gets index.html", "existing", "existing/index.html"},
      {"a path ending in / is a folder, created", "fresh/copy/", "fresh/copy/index.html"},
      {"the current folder", ".", "index.html"},
      {"dot segments are resolved first", "a/../b/./c.html", "b/c.html"},
  };
  TestServer server;
  server.Serve("/page.html", "<p>hello</p>");
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    const ProgramRun run = Cli({server.Url("/page.html"), "-o", row.output, "--scan-pause", "0"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(ReadFileContents(InWork(row.saved)), "<p>hello</p>");
    const fs::path saved(InWork(row.saved));
    EXPECT_TRUE(fs::is_directory(saved.parent_path() / (saved.stem().string() + "data")));
  }
  EXPECT_FALSE(fs::exists(InWork("a")));
}

// Without -o the copy goes to the current folder under the next numbered
// name; the counter stays in the program's folder, and a number whose page
// or data folder is there already is passed over.
TEST_F(CliTest, WithoutOutputUsesTheNextNumberedDefaultInTheCurrentFolder) {
  TestServer server;
  server.Serve("/page.html", "<p>hello</p>");
  const ProgramRun first = Cli({server.Url("/page.html")});
  EXPECT_EQ(first.exitCode, 0) << first.err;
  EXPECT_EQ(ReadFileContents(InWork("index0.html")), "<p>hello</p>");
  EXPECT_TRUE(fs::is_directory(InWork("index0data")));
  EXPECT_NE(first.out.find("主页面：" + InWork("index0.html")), std::string::npos) << first.out;
  EXPECT_FALSE(fs::exists(home.path() + "/index0.html"));
  EXPECT_EQ(ReadFileContents(home.path() + "/默认文件名编号.txt"), "1");

  test::WriteFileContents(InWork("index1.html"), "someone else's page");
  fs::create_directory(InWork("index2data"));
  const ProgramRun second = Cli({server.Url("/page.html")});
  EXPECT_EQ(second.exitCode, 0) << second.err;
  EXPECT_EQ(ReadFileContents(InWork("index1.html")), "someone else's page");
  EXPECT_EQ(ReadFileContents(InWork("index3.html")), "<p>hello</p>");
  EXPECT_EQ(ReadFileContents(home.path() + "/默认文件名编号.txt"), "4");
}

TEST_F(CliTest, UsageErrorIsTwoLinesOnStandardErrorInChinese) {
  TestServer server;
  const ProgramRun run = Cli({server.Url("/page.html"), "--fast"});
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_EQ(run.err, "lumivex-cli: 未知选项：--fast\n用法见 lumivex-cli --help\n");
  EXPECT_EQ(run.out, "");
}

TEST_F(CliTest, UsageErrorsNeverStartARun) {
  TestServer server;
  const std::string url = server.Url("/page.html");
  const std::vector<std::vector<std::string>> cases = {
      {},
      {url, url},
      {url, "-o"},
      {url, "-j", "65"},
      {url, "--max-size", "lots"},
      {url, "--max-size", "2G"},
      {url, "--max-total", "3G"},
      {url, "--scan-pause", "-1"},
      {url, "-q", "-v"},
  };
  for (const std::vector<std::string>& arguments : cases) {
    SCOPED_TRACE(::testing::PrintToString(arguments));
    const ProgramRun run = Cli(arguments);
    EXPECT_EQ(run.exitCode, 2);
    const std::vector<std::string> lines = test::SplitLines(run.err, "\n");
    ASSERT_EQ(lines.size(), 2u) << run.err;
    EXPECT_TRUE(lines[0].starts_with("lumivex-cli: ")) << run.err;
    EXPECT_EQ(lines[1], "用法见 lumivex-cli --help");
    EXPECT_EQ(run.out, "");
  }
  EXPECT_EQ(server.RequestCount(), 0u);
  EXPECT_FALSE(fs::exists(home.path() + "/默认文件名编号.txt"));
}

TEST_F(CliTest, OutputThatCannotBeMadeIsNotSaved) {
  TestServer server;
  server.Serve("/page.html", "<p>hello</p>");
  test::WriteFileContents(InWork("plain-file"), "in the way");

  const ProgramRun run = Cli({server.Url("/page.html"), "-o", "plain-file/index.html"});

  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.err, "lumivex-cli: 无法创建文件夹 " + InWork("plain-file") + "：路径中有同名的文件，不是文件夹\n");
  EXPECT_EQ(test::SplitLines(run.err, "\n").size(), 1u) << run.err;
  EXPECT_EQ(server.RequestCount(), 0u);
}

TEST_F(CliTest, ExitStatusOfRealRuns) {
  TestServer server;
  server.Serve("/page.html", "<p>hello</p>");
  server.Serve("/gone.html", test::Reply{404, "<p>not here</p>"});
  server.Serve("/with-image.html", "<img src=\"a.png\">");
  server.Serve("/a.png", "PNG", "image/png");
  // Never fetched, so never counted as failed: the offline check finds it missing.
  server.Serve("/control-byte.html", "<img src=\"a\x01.png\">");
  // The data folder's name is taken by a file: nothing can be saved beside the page.
  test::WriteFileContents(InWork("blockeddata"), "in the way");
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    int exitCode;
  };
  const Case cases[] = {
      {"page and resources saved", {server.Url("/page.html"), "-o", "ok.html"}, 0},
      {"page answered 404", {server.Url("/gone.html"), "-o", "gone.html"}, 1},
      {"a reference with a control byte", {server.Url("/control-byte.html"), "-o", "control.html"}, 3},
      {"data folder is a file", {server.Url("/with-image.html"), "-o", "blocked.html"}, 3},
      {"nothing listens", {ClosedAddress(), "-o", "closed.html"}, 1},
      {"usage error", {server.Url("/page.html"), "-j", "0"}, 2},
      {"help", {"--help"}, 0},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    const ProgramRun run = Cli(row.arguments);
    EXPECT_EQ(run.exitCode, row.exitCode) << run.out << run.err;
  }
  EXPECT_FALSE(fs::exists(InWork("gone.html")));
  EXPECT_FALSE(fs::exists(InWork("closed.html")));
}

// Waits for the engine to count its failure lines in RunOutcome::failures;
// until then the run reports 0 failures and exits with 0. Enable it together
// with that change.
TEST_F(CliTest, PageSavedWithAFailedImageExitsWithThree) {
  TestServer server;
  server.Serve("/site/page.html", "<img src=\"img/missing.png\"><img src=\"img/here.png\">");
  server.Serve("/site/img/here.png", "PNG", "image/png");

  const ProgramRun run = Cli({server.Url("/site/page.html"), "-o", "page.html", "--scan-pause", "0"});

  EXPECT_EQ(run.exitCode, 3) << run.out << run.err;
  EXPECT_TRUE(fs::exists(InWork("page.html")));
}

// A run that cannot write all it needs fails, and the older copy stays: here
// another program holds the list file in the program's folder.
TEST_F(CliTest, RunThatCannotWriteAFileExitsWithOneAndKeepsTheOlderCopy) {
  TestServer server;
  server.Serve("/page.html", "<p>new</p>");
  test::WriteFileContents(InWork("page.html"), "older");
  const FileNumber held =
      OpenFile(Text((home.path() + "/temp.txt").c_str()), OpenMode::ReadWrite, ShareMode::Exclusive);
  ASSERT_NE(held, 0);

  const ProgramRun run = Cli({server.Url("/page.html"), "-o", "page.html", "--scan-pause", "0"});
  CloseFile(held);

  EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
  EXPECT_NE(run.out.find("\n主页面未保存：无法写入文件\n"), std::string::npos) << run.out;
  EXPECT_EQ(test::ReadFileContents(InWork("page.html")), "older");
}

// What -v prints comes from the page: control bytes in it must not reach the terminal.
TEST_F(CliTest, VerboseLinesShowControlBytesEscaped) {
  TestServer server;
  server.Serve("/page.html",
               "<img src=\"a\x1b]0;owned\x07.png\"><script src=\"http://127.0.0.1:9/\x1b[2J.js\"></script>");

  const ProgramRun run = Cli({server.Url("/page.html"), "-o", "page.html", "--scan-pause", "0", "-v"});

  EXPECT_NE(run.out.find("\nmissing: a\\x1b]0;owned\\x07.png\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("\nnetwork: http://127.0.0.1:9/\\x1b[2J.js\n"), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find_first_of("\x1b\x07"), std::string::npos) << run.out;
  EXPECT_EQ(run.exitCode, 3);
}

// Each failure once, as it happens, then the outcome; nothing of what went well.
TEST_F(CliTest, QuietPrintsEachFailureOnceAndTheOutcome) {
  TestServer server;
  server.Serve("/site/page.html", "<img src=\"img/missing.png\"><img src=\"img/here.png\">");
  server.Serve("/site/img/here.png", "PNG", "image/png");

  const ProgramRun run =
      Cli({server.Url("/site/page.html"), "-o", "page.html", "--scan-pause", "0", "--quiet"});

  EXPECT_EQ(run.out, "img/missing.png 下载失败！（HTTP 404）\n"
                     "离线检查：本地 1 个，缺失 0 个，网络资源 1 个，外部链接 0 个\n"
                     "副本不完整：未保存 1 个资源，打开时需联网\n"
                     "共保存 2 个文件，失败 1 个；主页面：" + InWork("page.html") + "\n");
  EXPECT_TRUE(fs::exists(InWork("pagedata/imghere.png")));
}

// --log keeps the whole log, with its CR LF line ends, whatever -q prints.
TEST_F(CliTest, LogFileHoldsTheWholeStatusLog) {
  TestServer server;
  server.Serve("/page.html", "<img src=a.gif><img src=gone.gif>");
  server.Serve("/a.gif", "GIF89a", "image/gif");

  const ProgramRun quiet = Cli({server.Url("/page.html"), "-o", "quiet.html", "-q", "--log", "quiet.log"});
  const ProgramRun full = Cli({server.Url("/page.html"), "-o", "quiet.html", "--log", "full.log"});

  EXPECT_EQ(quiet.out.find("下载成功！"), std::string::npos) << quiet.out;
  const std::string quietLog = ReadFileContents(InWork("quiet.log"));
  const std::string fullLog = ReadFileContents(InWork("full.log"));
  EXPECT_NE(quietLog.find("\r\na.gif 下载成功！\r\ngone.gif 下载失败！（HTTP 404）\r\n"), std::string::npos)
      << quietLog;
  // The log as printed, but with the log's own line ends and no line end
  // added after its last line.
  std::string printed = full.out.substr(0, full.out.size() - 1);
  for (std::size_t at = printed.find('\n'); at != std::string::npos; at = printed.find('\n', at + 2)) {
    printed.insert(at, "\r");
  }
  EXPECT_EQ(fullLog, printed);
  EXPECT_EQ(quietLog, fullLog);
}

TEST_F(CliTest, UnwritableLogFileStopsBeforeTheRun) {
  TestServer server;
  server.Serve("/page.html", "<p>hello</p>");

  const ProgramRun run = Cli({server.Url("/page.html"), "-o", "page.html", "--log", "missing/run.log"});

  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.err, "lumivex-cli: 无法写入运行状态文件 missing/run.log：路径不存在\n");
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(server.RequestCount(), 0u);
  EXPECT_FALSE(fs::exists(InWork("page.html")));
}

TEST_F(CliTest, QuietRunThatFailsSaysWhy) {
  const std::string address = ClosedAddress();
  const ProgramRun run = Cli({address, "-o", "index.html", "-q"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_TRUE(run.out.starts_with(address + " 下载失败！（无法连接）\n")) << run.out;
  EXPECT_EQ(run.out.find("开始下载网页"), std::string::npos) << run.out;
}

TEST_F(CliTest, HelpNamesEveryOptionAndExitStatus) {
  const ProgramRun help = Cli({"--help"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_TRUE(help.out.starts_with("用法：lumivex-cli 网页地址 [选项]\n")) << help.out;
  for (const char* expected :
       {"--output 路径", "--quiet", "--verbose", "--log 文件", "--jobs N", "--timeout 秒数", "--page-timeout 秒数",
        "--max-size 字节数", "--max-total 字节数", "--scan-pause 毫秒", "--user-agent 文本",
        "--header \"名称: 值\"", "--no-check-certificate", "--browser", "0  网页和全部资源均已保存", "1  网页未保存",
        "2  命令行有误", "3  网页已保存，但至少有一个资源失败"}) {
    EXPECT_NE(help.out.find(expected), std::string::npos) << expected;
  }
  EXPECT_EQ(help.err, "");

  const ProgramRun version = Cli({"--version"});
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_EQ(version.out, "lumivex-cli 1.1\n");
}

}  // namespace
}  // namespace lumivex
