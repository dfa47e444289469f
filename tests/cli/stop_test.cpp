// lumivex-cli ended in the middle of a run: stopped by a signal it finishes
// the copy from what was saved; killed outright it leaves the older copy as
// it was, and the next run clears what it left.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "cli/browser_check.h"
#include "cli/child_process.h"
#include "cli/stop_signals.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"
#include "support/test_server.h"

extern char** environ;

namespace lumivex {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using test::FilesUnder;
using test::HiddenEntries;
using test::ReadFileContents;
using test::TempDir;
using test::TestServer;
using test::WaitUntil;

// lumivex-cli started in the background, its output going to files.
class CliInBackground {
 public:
  CliInBackground(const TempDir& work, const std::vector<std::string>& arguments)
      : outPath_(work.File("cli.out")) {
    std::vector<std::string> texts{LUMIVEX_CLI_PATH};
    texts.insert(texts.end(), arguments.begin(), arguments.end());
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) environment.emplace_back(*entry);
    environment.push_back("LUMIVEX_HOME=" + work.path());
    environment.push_back("no_proxy=*");
    environment.push_back("NO_PROXY=*");
    std::vector<char*> argv, envp;
    for (std::string& text : texts) argv.push_back(text.data());
    argv.push_back(nullptr);
    for (std::string& text : environment) envp.push_back(text.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    if (::posix_spawn(&pid_, LUMIVEX_CLI_PATH, &actions, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~CliInBackground() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }

  bool Started() const { return pid_ > 0; }
  void Signal(int signal) const { ::kill(pid_, signal); }
  // The raw wait status once it has ended.
  int Wait() {
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    return status;
  }
  std::string Output() const { return ReadFileContents(outPath_); }

 private:
  std::string outPath_;
  pid_t pid_ = -1;
};

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class CliStopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server.Serve("/site/page.html", R"(<img src="fast.png"><img src="slow.png">)");
    server.Serve("/site/fast.png", test::Reply{200, "fast", "image/png", {}});
    // A minute of picture: a run ends long before it would come whole.
    server.Drip("/site/slow.png", std::string(600, 'x'), milliseconds(100), "image/png");
  }

  // The fast picture came whole and the slow one is on its way: on a busy
  // machine the two may be fetched side by side, and the fast one is then
  // not whole yet when the slow one is asked for.
  bool FastSavedAndSlowAsked(CliInBackground& cli) const {
    return server.RequestCount("/site/slow.png") == 1 && Contains(cli.Output(), "fast.png 下载成功！");
  }

  std::vector<std::string> Arguments() const {
    return {server.Url("/site/page.html"), "-o", out.File("copy.html"), "--scan-pause", "0"};
  }

  TempDir work;
  TempDir out;
  TestServer server;
};

// With no copy at the path, a stopped run keeps what came whole.
TEST_F(CliStopTest, FirstSignalStopsAndFinishesTheCopy) {
  for (const auto& [signal, exitStatus] : {std::pair{SIGINT, 130}, std::pair{SIGTERM, 143}}) {
    SCOPED_TRACE(signal);
    fs::remove(out.File("copy.html"));
    fs::remove_all(out.File("copydata"));
    server.ClearRequests();
    CliInBackground cli(work, Arguments());
    ASSERT_TRUE(cli.Started());
    ASSERT_TRUE(WaitUntil([&] { return FastSavedAndSlowAsked(cli); }));
    cli.Signal(signal);
    const int status = cli.Wait();

    ASSERT_TRUE(WIFEXITED(status)) << cli.Output();
    EXPECT_EQ(WEXITSTATUS(status), exitStatus);
    const std::string log = cli.Output();
    EXPECT_TRUE(Contains(log, "\n已停止：未下载 1 个文件\n")) << log;
    EXPECT_TRUE(Contains(log, "\n离线检查：本地 1 个，缺失 0 个，网络资源 1 个，外部链接 0 个\n"
                              "副本不完整：未保存 1 个资源，打开时需联网\n")) << log;
    EXPECT_TRUE(Contains(log, "\n已停止：共保存 2 个文件，失败 1 个；主页面：" + out.File("copy.html"))) << log;
    EXPECT_EQ(out.Read("copy.html"),
              R"(<img src="copydata/sitefast.png"><img src=")" + server.Url("/site/slow.png") + R"(">)");
    EXPECT_EQ(out.Read("copydata/sitefast.png"), "fast");
    EXPECT_EQ(HiddenEntries(out.path()), std::vector<std::string>{});
  }
}

// A stop never trades a whole copy for a part of one.
TEST_F(CliStopTest, StopOverACompleteCopyKeepsIt) {
  std::string page;
  for (int n = 1; n <= 20; ++n) {
    const std::string name = "pic" + std::to_string(n) + ".png";
    page += "<img src=\"" + name + "\">";
    server.Serve("/site/" + name, test::Reply{200, name, "image/png", {}});
  }
  server.Serve("/site/page.html", page);
  CliInBackground complete(work, Arguments());
  ASSERT_TRUE(complete.Started());
  ASSERT_EQ(WEXITSTATUS(complete.Wait()), 0) << complete.Output();
  const std::map<std::string, std::string> older = FilesUnder(out.path());
  ASSERT_EQ(older.size(), 21u);

  server.Serve("/site/page.html", page + R"(<img src="slow.png">)");
  CliInBackground stopped(work, Arguments());
  ASSERT_TRUE(stopped.Started());
  ASSERT_TRUE(WaitUntil([&] { return server.RequestCount("/site/slow.png") == 1; }));
  stopped.Signal(SIGINT);
  const int status = stopped.Wait();

  ASSERT_TRUE(WIFEXITED(status)) << stopped.Output();
  EXPECT_EQ(WEXITSTATUS(status), 130);
  EXPECT_TRUE(Contains(stopped.Output(), "\n已停止：原有副本未改动\n运行完成！\n")) << stopped.Output();
  EXPECT_EQ(FilesUnder(out.path()), older);
  EXPECT_EQ(HiddenEntries(out.path()), std::vector<std::string>{});
}

// The stopped copy in a browser: what was saved is read from disk, and only
// what was not is asked of the network.
TEST_F(CliStopTest, StoppedCopyOpensFromDisk) {
  if (!test::IsRunnable(test::kChromiumPath)) GTEST_SKIP() << test::kChromiumPath << " is not installed";
  CliInBackground cli(work, Arguments());
  ASSERT_TRUE(cli.Started());
  ASSERT_TRUE(WaitUntil([&] { return FastSavedAndSlowAsked(cli); }));
  cli.Signal(SIGINT);
  ASSERT_EQ(WEXITSTATUS(cli.Wait()), 130) << cli.Output();

  // Answered at once now, so that the browser's page load ends.
  server.Serve("/site/slow.png", test::Reply{404, "", "image/png", {}});
  const test::RenderSettings settings{work.File("browser"), false, {out.path(), out.File("copydata")}};
  const test::PageRender opened = test::RenderPage("file://" + out.File("copy.html"), settings);
  ASSERT_TRUE(opened.rendered) << opened.browserLog;
  EXPECT_EQ(opened.pageRequests, std::vector<std::string>{server.Url("/site/slow.png")});
  EXPECT_EQ(opened.openedFiles.count(out.File("copydata/sitefast.png")), 1u);
}

// A batch stopped while its first page waits for a slow picture: no other page
// starts, the page in flight finishes its copy from what was saved (the shared
// picture it had fetched whole included), and the summary says the batch stopped.
TEST_F(CliStopTest, AStoppedBatchStartsNoFurtherPage) {
  std::string list;
  for (int page = 1; page <= 3; ++page) {
    server.Serve("/site/p" + std::to_string(page) + ".html", R"(<img src="fast.png"><img src="slow.png">)");
    list += server.Url("/site/p" + std::to_string(page) + ".html") + "\n";
  }
  const std::string listPath = work.Write("list.txt", list);
  CliInBackground batch(work, {"-i", listPath, "-o", out.path() + "/", "--pages", "1", "--scan-pause", "0"});
  ASSERT_TRUE(batch.Started());
  ASSERT_TRUE(WaitUntil([&] {
    return server.RequestCount("/site/slow.png") == 1 && Contains(batch.Output(), "[1] fast.png 下载成功！");
  }));
  batch.Signal(SIGINT);
  const int status = batch.Wait();

  ASSERT_TRUE(WIFEXITED(status)) << batch.Output();
  EXPECT_EQ(WEXITSTATUS(status), 130);
  EXPECT_TRUE(Contains(batch.Output(), "\n已停止：批量完成：网页 1 个，已复制 0 个，不完整 1 个，失败 0 个；"))
      << batch.Output();
  EXPECT_EQ(server.RequestCount("/site/p2.html") + server.RequestCount("/site/p3.html"), 0u);
  std::size_t pages = 0;
  for (const auto& [name, contents] : FilesUnder(out.path())) {
    if (name.ends_with(".html")) ++pages;
  }
  EXPECT_EQ(pages, 1u);
  EXPECT_EQ(FilesUnder(out.File("data")).size(), 1u) << "the fast picture, fetched whole before the stop";
  EXPECT_EQ(HiddenEntries(out.path()), std::vector<std::string>{});
}

TEST_F(CliStopTest, KillLeavesTheOlderCopyAndTheNextRunClearsUp) {
  // The older copy: a page that also names a picture the later one does not.
  server.Serve("/site/page.html", R"(<img src="fast.png"><img src="gone.png">)");
  server.Serve("/site/gone.png", test::Reply{200, "gone", "image/png", {}});
  CliInBackground first(work, Arguments());
  ASSERT_TRUE(first.Started());
  ASSERT_EQ(WEXITSTATUS(first.Wait()), 0) << first.Output();
  const std::map<std::string, std::string> older = FilesUnder(out.path());
  ASSERT_EQ(older.count("copydata/sitegone.png"), 1u);

  server.Serve("/site/page.html", R"(<img src="fast.png"><img src="slow.png">)");
  CliInBackground killed(work, Arguments());
  ASSERT_TRUE(killed.Started());
  ASSERT_TRUE(WaitUntil([&] { return server.RequestCount("/site/slow.png") == 1; }));
  killed.Signal(SIGKILL);
  killed.Wait();
  EXPECT_EQ(FilesUnder(out.path()), older);
  EXPECT_FALSE(HiddenEntries(out.path()).empty()) << "a killed run leaves its staging folder";

  // The next run into the same place removes what the killed ones left and
  // replaces the older copy whole.
  server.Serve("/site/slow.png", test::Reply{200, "slow", "image/png", {}});
  CliInBackground next(work, Arguments());
  ASSERT_TRUE(next.Started());
  ASSERT_EQ(WEXITSTATUS(next.Wait()), 0) << next.Output();
  EXPECT_EQ(HiddenEntries(out.path()), std::vector<std::string>{});
  EXPECT_EQ(test::FolderEntries(out.File("copydata")), (std::vector<std::string>{"sitefast.png", "siteslow.png"}));
}

// The first signal only asks for a stop; the second ends the program by its
// default action, whatever the run is doing.
TEST(StopSignalsTest, SecondSignalEndsTheProgram) {
  for (const int signal : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(signal);
    const pid_t child = ::fork();
    if (child == 0) {
      const cli::StopSignals stopSignals;
      ::raise(signal);
      if (!stopSignals.Flag()->load() || stopSignals.Received() != signal) ::_exit(1);
      ::raise(signal == SIGINT ? SIGTERM : SIGINT);
      ::_exit(2);  // not reached when the second signal ended it
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), signal == SIGINT ? SIGTERM : SIGINT);
  }
}

}  // namespace
}  // namespace lumivex
