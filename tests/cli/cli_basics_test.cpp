// The command line's contract: arguments, exit status, where the page goes
// and the status log on standard output.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cli/child_process.h"
#include "support/temp_dir.h"
#include "support/test_server.h"

namespace lumivex {
namespace {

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
};

const char* const kPassHeaders =
    "开始下载CSS文件\n开始下载JS文件\n开始下载IMG图片\n开始下载网页内CSS背景图片\n"
    "开始下载网页内SWF文件\n开始下载其他资源\n开始下载CSS文件内背景图片\n";

TEST_F(CliTest, CopiesToAPathRelativeToTheCurrentFolder) {
  TestServer server;
  server.Serve("/page.html", "<p>hello</p>");
  std::filesystem::create_directory(work.path() + "/out");

  const ProgramRun run = Cli({server.Url("/page.html"), "-o", "out/index.html", "--scan-pause", "0"});

  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(ReadFileContents(work.path() + "/out/index.html"), "<p>hello</p>");
  EXPECT_EQ(run.out, "开始下载网页\n开始获取网页编码\n网页编码为： UTF-8\n" + server.Url("/page.html") +
                         " 下载成功！\n" + kPassHeaders + "离线检查：本地 0 个，缺失 0 个，网络 0 个\n" +
                         "共保存 1 个文件，失败 0 个；主页面：" + work.path() + "/out/index.html\n运行完成！\n");
  EXPECT_TRUE(std::filesystem::is_directory(work.path() + "/out/indexdata"));
}

TEST_F(CliTest, WithoutAPathUsesTheNextNumberedDefault) {
  TestServer server;
  server.Serve("/page.html", "<p>hello</p>");
  const ProgramRun run = Cli({server.Url("/page.html")});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(ReadFileContents(home.path() + "/index0.html"), "<p>hello</p>");
  EXPECT_EQ(ReadFileContents(home.path() + "/默认文件名编号.txt"), "1");
}

TEST_F(CliTest, PageNotSavedExitsWithOne) {
  int freePort = 0;
  {
    TestServer closed;
    freePort = closed.Port();
  }
  const std::string address = "http://127.0.0.1:" + std::to_string(freePort) + "/page.html";
  const ProgramRun run = Cli({address, "-o", "index.html"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.out.find(address + " 下载失败！（无法连接）\n"), std::string::npos) << run.out;
  EXPECT_FALSE(std::filesystem::exists(work.path() + "/index.html"));
}

TEST_F(CliTest, UsageErrorsNeverStartARun) {
  TestServer server;
  const std::string url = server.Url("/page.html");
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
  };
  const Case cases[] = {
      {"no URL", {}},
      {"two URLs", {url, url}},
      {"unknown option", {url, "--fast"}},
      {"-o without a path", {url, "-o"}},
      {"folder of -o missing", {url, "-o", "missing/index.html"}},
      {"-o names a folder", {url, "-o", "."}},
      {"pause not a number", {url, "--scan-pause", "soon"}},
      {"negative pause", {url, "--scan-pause", "-1"}},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    const ProgramRun run = Cli(row.arguments);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.err.find("lumivex-cli: "), std::string::npos);
    EXPECT_EQ(run.out, "");
  }
  EXPECT_EQ(server.RequestCount(), 0u);
  EXPECT_FALSE(std::filesystem::exists(home.path() + "/默认文件名编号.txt"));
}

TEST_F(CliTest, HelpAndVersion) {
  const ProgramRun help = Cli({"--help"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_NE(help.out.find("Usage: lumivex-cli URL [-o MAIN_PAGE_PATH]"), std::string::npos);
  const ProgramRun version = Cli({"--version"});
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_EQ(version.out, "lumivex-cli 1.1\n");
}

}  // namespace
}  // namespace lumivex
