// Pages that name parts of themselves only while they run (tests/fixtures/runtime/),
// copied with --browser and opened from disk in headless Chromium with the
// servers gone. Each page turns a bar at its top green once everything its
// code loads has arrived, red on a failed load. The copy must show what the
// original shows, to the pixel, and ask the network for nothing.
//
// Without a browser (LUMIVEX_BROWSER at a missing file) a run with --browser
// is the run without it, plus one line saying why.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "cli/browser_check.h"
#include "cli/child_process.h"
#include "cli/fixture_site.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace lumivex::test {
namespace {

namespace fs = std::filesystem;

constexpr const char* kRuntimeHeader = "开始下载运行时资源";

struct RuntimePage {
  std::string name;
  std::string fixture;  // under tests/fixtures/runtime/
  // Paths the page's code asks for while it runs: each saved in the runtime
  // pass, with its line after the pass's header.
  std::vector<std::string> foundRunning;
};

const std::vector<RuntimePage> kPages = {
    {"TreeScript", "docs", {"/search/index-pages.js", "/icons/page.svg", "/icons/folder.svg"}},
    {"BundlerChunks", "bundled", {"/bundle/377.ef11cfef.js", "/bundle/764.f0ebc865.js"}},
    {"FetchedData", "data", {"/data/points.json", "/data/labels.json"}},
    // The lower image comes into view only as the page is scrolled.
    {"LazyImages", "lazy", {"/img/top.svg", "/img/bottom.svg"}},
    // Timers, after the load, bring the slides in: the visit waits while any
    // is still waiting to run, though the network is idle meanwhile.
    {"TimedSlides", "timed", {"/img/first.svg", "/img/second.svg"}},
};

void PrintTo(const RuntimePage& page, std::ostream* out) { *out << page.name; }

// The bar's colour in a screenshot.
std::string BarColour(const std::string& screenshot) { return PixelColour(screenshot, 400, 15); }

bool Green(const PageRender& render) { return BarColour(render.screenshot).find("(0,170,0)") != std::string::npos; }

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string Root(const RuntimePage& page) { return std::string(LUMIVEX_TESTS_DIR) + "/fixtures/runtime/" + page.fixture; }

bool BrowserAndImageMagick() { return IsRunnable(kChromiumPath) && IsRunnable("/usr/bin/compare"); }

class RuntimeCopyTest : public ::testing::TestWithParam<RuntimePage> {};

TEST_P(RuntimeCopyTest, TheCopyShowsWhatTheOriginalShowsFromDiskWithoutTheNetwork) {
  const RuntimePage& page = GetParam();
  if (!BrowserAndImageMagick()) GTEST_SKIP() << "needs " << kChromiumPath << " and ImageMagick";
  TempDir dir;
  FixtureSite site(Root(page));
  const std::string pageUrl = site.BaseUrl(Host::Site) + "/index.html";
  const ProgramRun run =
      CopyWithCli(site, pageUrl, dir.path() + "/copy/index.html", dir.path() + "/home", dir.path(), {"--browser"});
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  const std::vector<std::string> lines = Lines(run.out);
  const auto header = std::find(lines.begin(), lines.end(), kRuntimeHeader);
  ASSERT_NE(header, lines.end()) << run.out;
  for (const std::string& path : page.foundRunning) {
    const std::string line = site.BaseUrl(Host::Site) + path + " 下载成功！";
    EXPECT_NE(std::find(header, lines.end(), line), lines.end()) << line << " in\n" << run.out;
  }

  const PageRender original = RenderPage(pageUrl, {dir.path() + "/browser-original", false, {}});
  ASSERT_TRUE(original.rendered) << original.browserLog;
  ASSERT_TRUE(Green(original)) << "the original itself does not load: " << BarColour(original.screenshot);
  site.Stop();
  const PageRender opened = RenderPage("file://" + dir.path() + "/copy/index.html",
                                       {dir.path() + "/browser-copy", false, {dir.path() + "/copy/indexdata"}});
  ASSERT_TRUE(opened.rendered) << opened.browserLog;
  EXPECT_TRUE(Green(opened)) << BarColour(opened.screenshot);
  EXPECT_EQ(opened.pageRequests, std::vector<std::string>{});
  const PixelDifference difference = ComparePngs(original.screenshot, opened.screenshot);
  ASSERT_EQ(difference.error, "");
  EXPECT_EQ(difference.differing, 0) << difference.differing << " of " << difference.total << " pixels differ";
}

INSTANTIATE_TEST_SUITE_P(RuntimePages, RuntimeCopyTest, ::testing::ValuesIn(kPages),
                         [](const ::testing::TestParamInfo<RuntimePage>& info) { return info.param.name; });

TEST(RuntimeCopyWithoutBrowser, IsTheStaticRunPlusOneLine) {
  TempDir dir;
  FixtureSite site(Root(kPages[0]));
  const std::string pageUrl = site.BaseUrl(Host::Site) + "/index.html";
  const ProgramRun plain =
      CopyWithCli(site, pageUrl, dir.path() + "/plain/index.html", dir.path() + "/home", dir.path());
  ScopedEnv noBrowser("LUMIVEX_BROWSER", dir.path() + "/nonexistent");
  const ProgramRun asked = CopyWithCli(site, pageUrl, dir.path() + "/asked/index.html", dir.path() + "/home",
                                       dir.path(), {"--browser"});
  EXPECT_EQ(asked.exitCode, plain.exitCode) << asked.out;

  // The same lines but the paths, and one more, before the copy is checked.
  std::vector<std::string> expected = Lines(plain.out), got = Lines(asked.out);
  for (std::string& line : expected) {
    if (const std::size_t at = line.find("/plain/"); at != std::string::npos) line.replace(at, 7, "/asked/");
  }
  const auto check = std::find_if(expected.begin(), expected.end(),
                                  [](const std::string& line) { return line.starts_with("离线检查："); });
  ASSERT_NE(check, expected.end()) << plain.out;
  expected.insert(check, "未找到浏览器，跳过浏览器步骤：LUMIVEX_BROWSER=" + dir.path() + "/nonexistent is not a runnable file");
  EXPECT_EQ(got, expected);
  EXPECT_EQ(ReadFileContents(dir.path() + "/asked/index.html"), ReadFileContents(dir.path() + "/plain/index.html"));
}

}  // namespace
}  // namespace lumivex::test
