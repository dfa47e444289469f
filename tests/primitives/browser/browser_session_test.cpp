/*
 * Tests for launching and driving a browser through BrowserSession: finding the program through
 * kBrowserVariable or PATH, getting error values from programs that fail to start, interrupting
 * waits, loading pages with the run's headers, timing out a navigation, keeping the visited page
 * in front, and cleaning up when the session ends or the browser dies. Each test launches its own
 * session with the helpers below. Every call takes an absolute Deadline built by In. Events reach
 * a test through TakeEvents, WaitForEvent or NextEvent on the same session object.
 */
#include "primitives/browser/browser_session.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "primitives/browser/browser_location.h"
#include "primitives/browser/browser_page.h"
#include "support/processes.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"
#include "support/test_server.h"

namespace lumivex::browser {
namespace {

using namespace std::chrono_literals;
using test::RunningInGroup;
using test::ScopedEnv;
using test::TempDir;
using test::TestServer;

// Turns a span into an absolute deadline from now, so a test can hand Launch, Call and the waits a
// point in time rather than a duration.
Deadline In(std::chrono::milliseconds span) { return Clock::now() + span; }

// Writes a shell script that stands in for a browser; mode 0755 makes it runnable, so the lookup
// accepts it as a program.
std::string WriteScript(const TempDir& dir, const std::string& name, const std::string& body) {
  const std::string path = dir.path() + "/" + name;
  std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
  ::chmod(path.c_str(), 0755);
  return path;
}

// Launches with default options and a 30 s deadline. EXPECT_NE only records the failure, so every
// caller follows with ASSERT_NE to stop before using a null session.
std::unique_ptr<BrowserSession> LaunchOrFail() {
  BrowserError error;
  auto browser = BrowserSession::Launch({}, In(30s), error);
  EXPECT_NE(browser, nullptr) << error.message;
  return browser;
}

// Addresses of the page's requests, from the Network events taken so far.
std::set<std::string> RequestedUrls(BrowserSession& browser, const BrowserPage& page) {
  std::set<std::string> urls;
  // Only requestWillBeSent events whose sessionId is this page's are kept, so requests made by any
  // other page are not counted.
  for (const Event& event : browser.TakeEvents()) {
    if (event.method == "Network.requestWillBeSent" && event.sessionId == page.sessionId)
      urls.insert(event.params["request"]["url"].get<std::string>());
  }
  return urls;
}

TEST(BrowserLocation, NamesWhyNoBrowserWasFound) {
  TempDir dir;
  const std::string notRunnable = dir.path() + "/plain-file";
  std::ofstream(notRunnable) << "not a program";
  struct Case {
    std::string variable;
    std::string inReason;
  };
  // Three ways to fail: an absolute path that does not exist, a file that exists but has no
  // execute bits, and a bare name looked up on PATH. The reason must appear in the message, and
  // Launch must fail with the same NotFound.
  for (const Case& c : {Case{dir.path() + "/missing", "missing"}, Case{notRunnable, "not a runnable file"},
                        Case{"no-such-browser-anywhere", "not on PATH"}}) {
    ScopedEnv chosen(kBrowserVariable, c.variable);
    const BrowserLocation location = FindBrowser();
    EXPECT_FALSE(location.found()) << c.variable;
    EXPECT_EQ(location.error.failure, BrowserFailure::NotFound);
    EXPECT_NE(location.error.message.find(c.inReason), std::string::npos) << location.error.message;
    BrowserError error;
    EXPECT_EQ(BrowserSession::Launch({}, In(5s), error), nullptr);
    EXPECT_EQ(error.failure, BrowserFailure::NotFound);
  }
}

TEST(BrowserLocation, TakesTheVariableOrChromiumOnPath) {
  TempDir dir;
  const std::string fake = WriteScript(dir, "chromium", "exit 0");
  {
    ScopedEnv chosen(kBrowserVariable, fake);
    EXPECT_EQ(FindBrowser().path, fake);
  }
  // With the variable unset, PATH "dir:/usr/bin" puts the fake "chromium" first, so the lookup
  // falls back to it by name.
  ScopedEnv unset(kBrowserVariable, std::nullopt);
  ScopedEnv path("PATH", dir.path() + ":/usr/bin");
  EXPECT_EQ(FindBrowser().path, fake);
}

// Programs that are not a browser: one that ends, one that never answers, one
// that answers garbage. Each gives an error value before its deadline ends
// the wait, and the launch leaves no process behind.
TEST(BrowserSession, AStartThatGoesWrongIsAnErrorValue) {
  TempDir dir;
  struct Case {
    std::string name;
    std::string script;
    std::string inMessage;
  };
  // "ends" writes to stderr and exits 1, and its text is expected in the error. "silent" never
  // answers. "garbage" writes NUL-separated text that is not a valid answer to descriptor 4, and
  // it must still be reported as no answer rather than taken for one.
  const Case cases[] = {
      {"ends", "echo 'cannot open display' >&2; exit 1", "cannot open display"},
      {"silent", "exec sleep 60", "did not answer in time"},
      {"garbage", "printf 'not json\\0{\"id\":\"x\"}\\0' >&4; exec sleep 60", "did not answer in time"},
  };
  for (const Case& c : cases) {
    ScopedEnv chosen(kBrowserVariable, WriteScript(dir, c.name, c.script));
    BrowserError error;
    // The 1500 ms deadline bounds the two cases that would otherwise wait the full 60 s of the
    // script's sleep.
    const auto browser = BrowserSession::Launch({}, In(1500ms), error);
    EXPECT_EQ(browser, nullptr) << c.name;
    EXPECT_EQ(error.failure, BrowserFailure::CannotStart) << c.name;
    EXPECT_NE(error.message.find(c.inMessage), std::string::npos) << c.name << ": " << error.message;
  }
}

TEST(BrowserSession, AStopEndsTheWait) {
  auto browser = LaunchOrFail();
  ASSERT_NE(browser, nullptr);
  int asked = 0;
  // The callback returns true from its third call on. The 60 s wait therefore ends as Stopped, not
  // TimedOut, and so does the next Call, since the counter keeps rising. Clearing the callback
  // with nullptr shows that the session still answers after a stop.
  browser->SetInterruption([&asked] { return ++asked > 2; });
  BrowserError error;
  EXPECT_FALSE(browser->WaitForEvent(IsEvent("Never.happens"), In(60s), &error).has_value());
  EXPECT_EQ(error.failure, BrowserFailure::Stopped);
  EXPECT_EQ(browser->Call("Browser.getVersion", {}, In(60s)).error.failure, BrowserFailure::Stopped);
  browser->SetInterruption(nullptr);
  EXPECT_TRUE(browser->Call("Browser.getVersion", {}, In(20s)).ok());
}

TEST(BrowserSession, LoadsAPageAndReportsItsRequestsWithTheRunsHeaders) {
  TestServer server;
  server.Serve("/page.html",
               "<html><head><title>Loaded</title></head><body>"
               "<img src='/picture.png'><script>fetch('/data.json')</script></body></html>");
  server.Serve("/picture.png", "png", "image/png");
  server.Serve("/data.json", "{}", "application/json");
  auto browser = LaunchOrFail();
  ASSERT_NE(browser, nullptr);

  PageSettings settings;
  settings.userAgent = "LumivexTest/1.0";
  // Headers are given as "Name: value" strings. Every request the server saw, the page, the image
  // and both fetches, must carry the custom User-Agent and X-Run.
  settings.extraHeaders = {"X-Run: first", "Accept-Language: de"};
  const PageOpening opened = OpenPage(*browser, settings, In(20s));
  ASSERT_FALSE(opened.error.failed()) << opened.error.message;
  ASSERT_FALSE(NavigatePage(*browser, opened.page, server.Url("/page.html"), In(20s)).failed());
  BrowserError error;
  ASSERT_TRUE(browser->WaitForEvent(IsEvent("Page.loadEventFired", opened.page.sessionId), In(20s), &error))
      << error.message;
  // The expression yields a promise; the value "Loaded" shows that the answer is the promise's
  // result after the extra fetch, not the promise itself.
  const Answer title = EvaluateInPage(*browser, opened.page, "fetch('/data.json').then(() => document.title)", In(20s));
  ASSERT_TRUE(title.ok()) << title.error.message;
  EXPECT_EQ(title.result["value"], "Loaded");

  const std::set<std::string> urls = RequestedUrls(*browser, opened.page);
  for (const char* path : {"/page.html", "/picture.png", "/data.json"}) EXPECT_TRUE(urls.count(server.Url(path))) << path;
  for (const auto& request : server.Requests()) {
    EXPECT_EQ(request.Header("User-Agent"), "LumivexTest/1.0") << request.target;
    EXPECT_EQ(request.Header("X-Run"), "first") << request.target;
  }

  // A script that throws and an unknown method both come back as Refused, with the script error's
  // text in the message, unlike a dead browser, which gives Gone.
  const Answer thrown = EvaluateInPage(*browser, opened.page, "null.property", In(20s));
  EXPECT_EQ(thrown.error.failure, BrowserFailure::Refused);
  EXPECT_NE(thrown.error.message.find("TypeError"), std::string::npos) << thrown.error.message;
  const Answer unknown = browser->Call("No.suchMethod", {}, In(20s));
  EXPECT_EQ(unknown.error.failure, BrowserFailure::Refused);
}

TEST(BrowserSession, AStalledPageTimesOutAndTheSessionGoesOn) {
  TestServer server;
  server.Stall("/never.html");
  server.Serve("/after.html", "<title>After</title>");
  auto browser = LaunchOrFail();
  ASSERT_NE(browser, nullptr);
  const PageOpening opened = OpenPage(*browser, {}, In(20s));
  ASSERT_FALSE(opened.error.failed()) << opened.error.message;
  // Page.navigate answers once the response arrives; the stalled one never does.
  const BrowserError stalled = NavigatePage(*browser, opened.page, server.Url("/never.html"), In(800ms));
  EXPECT_EQ(stalled.failure, BrowserFailure::TimedOut);
  // The same page must accept a new navigation after the timed-out one and go on to fire its load
  // event.
  ASSERT_FALSE(NavigatePage(*browser, opened.page, server.Url("/after.html"), In(20s)).failed());
  ASSERT_TRUE(browser->WaitForEvent(IsEvent("Page.loadEventFired", opened.page.sessionId), In(20s)));
  EXPECT_EQ(EvaluateInPage(*browser, opened.page, "document.title", In(20s)).result["value"], "After");
}

// A spare page opened while another is being visited leaves that one in
// front (a page behind has its timers slowed and draws no frames), and is
// brought in front itself once opened for a visit.
TEST(BrowserSession, ASparePageLeavesTheVisitedOneInFrontAndComesInFrontWhenOpened) {
  auto browser = LaunchOrFail();
  ASSERT_NE(browser, nullptr);
  const auto shown = [&](const BrowserPage& page) {
    return EvaluateInPage(*browser, page, "document.visibilityState", In(20s)).result["value"];
  };
  const PageOpening first = OpenPage(*browser, {}, In(20s));
  ASSERT_FALSE(first.error.failed()) << first.error.message;
  // The spare page is opened while the first is visited, and the first must still report
  // "visible".
  ASSERT_FALSE(OpenSparePage(*browser, In(20s)).failed());
  EXPECT_EQ(shown(first.page), "visible");
  const PageOpening second = OpenPage(*browser, {}, In(20s));
  ASSERT_FALSE(second.error.failed()) << second.error.message;
  // The second opening must give a target other than the first page's. After the first is closed,
  // the second is the page that must be visible.
  EXPECT_NE(second.page.targetId, first.page.targetId);
  ASSERT_FALSE(ClosePage(*browser, first.page, In(20s)).failed());
  EXPECT_EQ(shown(second.page), "visible");
}

TEST(BrowserSession, TheBrowserAndItsProfileAreGoneWithTheSession) {
  auto browser = LaunchOrFail();
  ASSERT_NE(browser, nullptr);
  // The session's pid is used as a process group id; RunningInGroup counts the processes still in
  // it.
  const pid_t group = browser->pid();
  ASSERT_GT(group, 0);
  EXPECT_GT(RunningInGroup(group), 0);
  const std::string cmdline = "/proc/" + std::to_string(group) + "/cmdline";
  std::ifstream commandLine(cmdline);
  const std::string arguments((std::istreambuf_iterator<char>(commandLine)), {});
  const std::size_t at = arguments.find("--user-data-dir=");
  ASSERT_NE(at, std::string::npos);
  // /proc cmdline arguments are NUL-separated, and 16 is the length of "--user-data-dir=". For
  // "--user-data-dir=/tmp/p\0", at + 16 starts at "/tmp/p", and the length runs up to the next
  // NUL.
  const std::string profile = arguments.substr(at + 16, arguments.find('\0', at) - at - 16);
  EXPECT_TRUE(std::filesystem::exists(profile));

  // Destroying the session must leave no process in the group and must remove the profile folder.
  browser.reset();
  EXPECT_EQ(RunningInGroup(group), 0);
  EXPECT_FALSE(std::filesystem::exists(profile));
}

TEST(BrowserSession, ABrowserThatDiesIsGoneForEveryLaterCall) {
  auto browser = LaunchOrFail();
  ASSERT_NE(browser, nullptr);
  ::kill(browser->pid(), SIGKILL);
  const Answer answer = browser->Call("Browser.getVersion", {}, In(20s));
  EXPECT_EQ(answer.error.failure, BrowserFailure::Gone);
  EXPECT_FALSE(browser->alive());
  BrowserError error;
  EXPECT_FALSE(browser->NextEvent(In(20s), &error));
  EXPECT_EQ(error.failure, BrowserFailure::Gone);
}

}  // namespace
}  // namespace lumivex::browser
