// --check-in-browser: the original opened from its server, then the copy from
// disk with the network refused; what only the copy did is counted in one
// line, listed as failures, and makes the exit status 3.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/browser_check.h"
#include "cli/child_process.h"
#include "support/temp_dir.h"
#include "support/test_server.h"

namespace lumivex::test {
namespace {

constexpr const char* kPicture =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="40" height="40"><rect width="40" height="40" fill="#2a7"/></svg>)";

struct CheckCase {
  const char* name;
  const char* path;      // of the page on the server
  std::string page;      // "{{PORT}}" stands for the server's port
  int exitCode;
  const char* countLine;
  const char* firstFinding;  // the start of the first listed finding; "" for none
};

std::string ReplacedPort(std::string text, int port) {
  const std::string mark = "{{PORT}}";
  for (std::size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at)) {
    text.replace(at, mark.size(), std::to_string(port));
  }
  return text;
}

const std::vector<CheckCase> kCases = {
    {"a copy that loads only its own files", "/good/index.html",
     R"(<link rel="stylesheet" href="style.css"><img src="pic.svg"><p id="t"></p>
        <script src="app.js"></script>)",
     0, "浏览器检查：加载失败 0 个，联网请求 0 个，脚本错误 0 个", ""},
    {"a script asks for a file whose name it draws at random", "/random/index.html",
     R"(<p>shots</p><script>
          const shot = new Image();
          shot.src = 'shots/pic-' + Math.random().toString(36).slice(2) + '.svg';
          document.body.append(shot);
        </script>)",
     3, "浏览器检查：加载失败 1 个，联网请求 0 个，脚本错误 0 个", "失败：file://"},
    {"a script builds an address on the network", "/reaching/index.html",
     R"(<p>far</p><script>
          const far = new Image();
          far.src = ['http:', '', '127.0.0.1:' + {{PORT}}, 'far', 'pic.svg'].join('/');
          document.body.append(far);
        </script>)",
     3, "浏览器检查：加载失败 0 个，联网请求 1 个，脚本错误 0 个", "失败：http://127.0.0.1:"},
    {"a script reaches out after a pause the original makes too", "/late/index.html",
     R"(<p>late</p><script>
          addEventListener('load', () => setTimeout(() => {
            const late = new Image();
            late.src = ['http:', '', '127.0.0.1:' + {{PORT}}, 'far', 'pic.svg'].join('/');
            document.body.append(late);
          }, 200));
        </script>)",
     3, "浏览器检查：加载失败 0 个，联网请求 1 个，脚本错误 0 个", "失败：http://127.0.0.1:"},
    {"a router reads its route from the address", "/shop/42",
     R"(<p>shop</p><script>
          const item = location.pathname.match(/^\/shop\/(\d+)$/)[1];
          document.title = 'item ' + item;
        </script>)",
     3, "浏览器检查：加载失败 0 个，联网请求 0 个，脚本错误 1 个", "失败：file://"},
};

ProgramRun CopyAndCheck(const std::string& url, const TempDir& dir, const std::string& browser = "") {
  ProgramSettings settings;
  settings.workingFolder = dir.path();
  settings.environment = {{"LUMIVEX_HOME", dir.path()}, {"no_proxy", "*"}, {"NO_PROXY", "*"}};
  if (!browser.empty()) settings.environment["LUMIVEX_BROWSER"] = browser;
  settings.deadline = std::chrono::seconds(120);
  return RunProgram(LUMIVEX_CLI_PATH,
                    {url, "-o", dir.path() + "/copy/index.html", "--scan-pause", "0", "--check-in-browser"},
                    settings);
}

void Serve(TestServer& server, const CheckCase& c) {
  server.Serve(c.path, ReplacedPort(c.page, server.Port()));
  server.Serve("/good/style.css", "p { color: #234; }", "text/css");
  server.Serve("/good/pic.svg", kPicture, "image/svg+xml");
  server.Serve("/good/app.js", "document.getElementById('t').textContent = 'drawn';", "text/javascript");
  server.Serve("/far/pic.svg", kPicture, "image/svg+xml");
  server.RespondUnder("/random/shots/", [](const RecordedRequest&) { return Reply{200, kPicture, "image/svg+xml", {}}; });
}

bool HasLine(const std::string& out, const std::string& line) {
  return out.find(line + "\n") != std::string::npos;
}

TEST(CopyCheck, ReportsWhatOnlyTheCopyDoes) {
  if (!IsRunnable(kChromiumPath)) GTEST_SKIP() << kChromiumPath << " is not installed";
  for (const CheckCase& c : kCases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    TestServer server;
    Serve(server, c);
    const ProgramRun run = CopyAndCheck(server.Url(c.path), dir);
    EXPECT_EQ(run.exitCode, c.exitCode) << run.out << run.err;
    EXPECT_TRUE(HasLine(run.out, c.countLine)) << run.out;
    // The findings follow their count as the failure list does.
    const std::string followed = std::string(c.countLine) + "\n" + (*c.firstFinding ? c.firstFinding : "失败：");
    EXPECT_EQ(run.out.find(followed) != std::string::npos, *c.firstFinding != '\0') << run.out;
  }
}

// A page that keeps a request open for good never goes quiet: each visit is
// cut and the page taken as it stands, so the check still ends and reports.
TEST(CopyCheck, APageThatNeverGoesQuietIsCut) {
  if (!IsRunnable(kChromiumPath)) GTEST_SKIP() << kChromiumPath << " is not installed";
  TempDir dir;
  TestServer server;
  server.Serve("/live/index.html", ReplacedPort(R"(<p>live</p><script>
      fetch(['http:', '', '127.0.0.1:' + {{PORT}}, 'live', 'ev' + 'ents'].join('/')).catch(() => {});
    </script>)", server.Port()));
  server.Stall("/live/events");
  const ProgramRun run = CopyAndCheck(server.Url("/live/index.html"), dir);
  EXPECT_EQ(run.exitCode, 3) << run.out << run.err;
  EXPECT_TRUE(HasLine(run.out, "浏览器检查：加载失败 0 个，联网请求 1 个，脚本错误 0 个")) << run.out;
}

// A page whose script keeps it busy after its load runs neither the scroll
// nor the question of what it has scheduled: each visit takes it as it
// stands and goes on, rather than wait for an answer that never comes until
// the run's time is up.
TEST(CopyCheck, APageKeptBusyByItsScriptIsTakenAsItStands) {
  if (!IsRunnable(kChromiumPath)) GTEST_SKIP() << kChromiumPath << " is not installed";
  TempDir dir;
  TestServer server;
  server.Serve("/busy/index.html", R"(<p>busy</p><script>
      addEventListener('load', () => setTimeout(() => { for (;;) {} }, 0));
    </script>)");
  ProgramSettings settings;
  settings.workingFolder = dir.path();
  settings.environment = {{"LUMIVEX_HOME", dir.path()}, {"no_proxy", "*"}, {"NO_PROXY", "*"}};
  settings.deadline = std::chrono::seconds(120);
  const ProgramRun run = RunProgram(LUMIVEX_CLI_PATH,
                                    {server.Url("/busy/index.html"), "-o", dir.path() + "/copy/index.html",
                                     "--scan-pause", "0", "--check-in-browser", "--run-timeout", "40"},
                                    settings);
  EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_TRUE(HasLine(run.out, "浏览器检查：加载失败 0 个，联网请求 0 个，脚本错误 0 个")) << run.out;
}

// Without a browser the check is skipped with one line, and a copy that is
// whole still exits 0.
TEST(CopyCheck, WithoutABrowserIsSkippedWithOneLine) {
  TempDir dir;
  TestServer server;
  Serve(server, kCases[0]);
  const ProgramRun run = CopyAndCheck(server.Url(kCases[0].path), dir, "/nonexistent/chromium");
  EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_NE(run.out.find("\n浏览器检查已跳过："), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("浏览器检查：加载失败"), std::string::npos) << run.out;
}

}  // namespace
}  // namespace lumivex::test
