// The browser steps of a run as the engine drives them: a stop while the page
// loads in the browser ends them, with no runtime pass and no browser left.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <string>

#include "grab/run/memory_controls.h"
#include "grab/run_driver.h"
#include "support/processes.h"
#include "support/quick_run.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"
#include "support/test_server.h"

namespace lumivex {
namespace {

using test::ScopedEnv;
using test::ScopedHome;
using test::TestServer;

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(RuntimeDiscoveryTest, AStopWhileThePageRunsEndsTheBrowserSteps) {
  if (::access("/usr/bin/chromium", X_OK) != 0) GTEST_SKIP() << "/usr/bin/chromium is not installed";
  ScopedHome home;
  // The browser's profile lands here: its path tells this run's browser from others.
  const std::string temporary = home.path() + "/tmp";
  std::filesystem::create_directories(temporary);
  ScopedEnv profiles("TMPDIR", temporary);
  std::atomic<bool> stop{false};
  TestServer server;
  server.Serve("/page.html", "<p>page</p><script>new Image().src = '/asked' + '.png';</script>");
  // Asked for by the page's code alone: the stop comes while the browser loads it.
  server.Respond("/asked.png", [&stop](const test::RecordedRequest&) {
    stop = true;
    return test::Reply{200, "png", "image/png", {}};
  });

  MemoryControls controls(Text(server.Url("/page.html").c_str()), Text((home.path() + "/copy.html").c_str()));
  RunOptions options = test::QuickRunOptions();
  options.browser = true;
  options.stopRequested = &stop;
  JobState job;
  const RunOutcome outcome = RunGrab(controls, job, options);

  const std::string log = controls.StatusText().str();
  ASSERT_EQ(server.RequestCount("/asked.png"), 1u) << log;
  EXPECT_TRUE(outcome.stopped);
  EXPECT_TRUE(outcome.mainPageSaved) << log;
  EXPECT_FALSE(Contains(log, "开始下载运行时资源")) << log;
  EXPECT_FALSE(Contains(log, "浏览器步骤未完成")) << log;
  EXPECT_TRUE(test::ProcessesNaming(temporary + "/lumivex-browser-").empty());
  for (const auto& entry : std::filesystem::directory_iterator(temporary)) {
    ADD_FAILURE() << entry.path() << " is left behind";
  }
}

}  // namespace
}  // namespace lumivex
