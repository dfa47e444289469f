// The browser a run starts never outlives the program: not even one killed
// with SIGKILL in the middle of its run, which runs no destructor.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cli/browser_check.h"
#include "cli/child_process.h"
#include "support/processes.h"
#include "support/temp_dir.h"
#include "support/test_server.h"
#include "support/wait_until.h"

extern char** environ;

namespace lumivex::test {
namespace {

namespace fs = std::filesystem;

// Starts lumivex-cli with --browser on a page whose static pass waits for
// ever, with the browser's profile under `temporary`; the program's pid.
pid_t StartHeldRun(const TestServer& server, const TempDir& dir, const std::string& temporary,
                   const std::string& browser) {
  std::vector<std::string> environment;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text = *entry;
    if (!text.starts_with("TMPDIR=") && !text.starts_with("LUMIVEX_HOME=") && !text.starts_with("LUMIVEX_BROWSER="))
      environment.push_back(text);
  }
  environment.push_back("TMPDIR=" + temporary);
  environment.push_back("LUMIVEX_HOME=" + dir.path() + "/home");
  if (!browser.empty()) environment.push_back("LUMIVEX_BROWSER=" + browser);
  std::vector<std::string> arguments = {LUMIVEX_CLI_PATH, "-q", "--browser", server.Url("/page.html"),
                                        "-o", dir.path() + "/copy/index.html"};
  std::vector<char*> argv, envp;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  for (std::string& text : environment) envp.push_back(text.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  pid_t program = -1;
  if (posix_spawn(&program, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) program = -1;
  posix_spawn_file_actions_destroy(&actions);
  return program;
}

// Chromium, which also ends when its pipes close, and a browser that never
// reads them, which only the parent-death signal ends.
TEST(BrowserLifetime, TheBrowserEndsWithAProgramKilledMidRun) {
  if (!IsRunnable(kChromiumPath)) GTEST_SKIP() << kChromiumPath << " is not installed";
  struct Case {
    std::string name;
    std::string script;  // the browser program; empty: Chromium
  };
  const Case cases[] = {
      {"chromium", ""},
      {"deaf to its pipes", "trap '' PIPE HUP TERM\nwhile :; do sleep 1; done"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    TestServer server;
    // The static passes wait on this picture while the browser has started.
    server.Stall("/held.png");
    server.Serve("/page.html", "<img src='/held.png'><script>document.title = 'x';</script>");
    // The browser's profile lands in the run's temporary folder: its path
    // tells this test's browser from any other.
    const std::string temporary = dir.path() + "/tmp";
    fs::create_directories(temporary);
    fs::create_directories(dir.path() + "/home");
    std::string browser;
    if (!c.script.empty()) {
      browser = dir.path() + "/browser";
      dir.Write("browser", "#!/bin/sh\n" + c.script + "\n");
      fs::permissions(browser, fs::perms::owner_all);
    }
    const pid_t program = StartHeldRun(server, dir, temporary, browser);
    ASSERT_GT(program, 0);

    // The browser is the process that names its profile in this test's folder.
    const std::string profiles = temporary + "/lumivex-browser-";
    pid_t group = -1;
    const bool started = WaitUntil([&] {
      const std::vector<pid_t> browsers = ProcessesNaming(profiles);
      if (!browsers.empty()) group = ProcessGroupOf(browsers.front());
      if (group <= 0 || server.RequestCount("/held.png") == 0) return false;
      if (!c.script.empty()) return true;
      // Chromium has started its helpers too (it names their kind with --type=).
      for (const pid_t helper : ProcessesNaming("--type=")) {
        if (ProcessGroupOf(helper) == group) return true;
      }
      return false;
    });
    ::kill(program, SIGKILL);
    ::waitpid(program, nullptr, 0);
    ASSERT_TRUE(started) << "the run did not start a browser";
    EXPECT_NE(group, program) << "the browser runs in a process group of its own";
    EXPECT_TRUE(WaitUntil([&] { return RunningInGroup(group) == 0 && ProcessesNaming(profiles).empty(); }))
        << "the browser outlived the program";
  }
}

}  // namespace
}  // namespace lumivex::test
