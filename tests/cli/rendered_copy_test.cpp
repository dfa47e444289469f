// The rendered copy of a client-routed app (tests/fixtures/rendered): its
// view is drawn from the address and fetched by code, so a copy of the
// fetched page draws "not found" from disk, while the rendered copy, opened
// from disk with the servers stopped, shows what the original shows, loads
// nothing from the network and fails no load.
#include <gtest/gtest.h>

#include <string>

#include "cli/browser_check.h"
#include "cli/child_process.h"
#include "cli/fixture_site.h"
#include "support/temp_dir.h"

namespace lumivex::test {
namespace {

const std::string kFixture = std::string(LUMIVEX_TESTS_DIR) + "/fixtures/rendered";

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

long DifferingPixels(const PageRender& first, const PageRender& second) {
  const PixelDifference difference = ComparePngs(first.screenshot, second.screenshot);
  EXPECT_EQ(difference.error, "");
  return difference.differing;
}

TEST(RenderedCopy, ClientRoutedAppShowsFromDiskWhatTheOriginalShows) {
  if (!IsRunnable(kChromiumPath)) GTEST_SKIP() << kChromiumPath << " is not installed";
  if (!IsRunnable("/usr/bin/compare")) GTEST_SKIP() << "ImageMagick's compare is not installed";
  TempDir dir;
  FixtureSite site(kFixture);
  // The server answers the app's shell for its route, as such servers do.
  site.ServeExactly(Host::Site, "/app/shop", kFixture + "/www/app/index.html", "text/html");
  const std::string pageUrl = site.BaseUrl(Host::Site) + "/app/shop";
  const std::string rendered = dir.path() + "/rendered/shop.html";
  const std::string fetched = dir.path() + "/fetched/shop.html";

  const ProgramRun run = CopyWithCli(site, pageUrl, rendered, dir.path() + "/home", dir.path(), {"--rendered"});
  EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_TRUE(Contains(run.out, "保存的是浏览器显示的网页（已运行脚本）\n")) << run.out;
  EXPECT_TRUE(Contains(run.out, "浏览器检查：加载失败 0 个，联网请求 0 个，脚本错误 0 个\n")) << run.out;
  const std::string copy = ReadFileContents(rendered);
  EXPECT_FALSE(Contains(copy, "<script")) << copy;
  EXPECT_TRUE(Contains(copy, "Spring catalogue")) << copy;
  const ProgramRun plain = CopyWithCli(site, pageUrl, fetched, dir.path() + "/home", dir.path());
  ASSERT_EQ(plain.exitCode, 0) << plain.out << plain.err;

  const PageRender original = RenderPage(pageUrl, {dir.path() + "/browser-original", false, {}});
  ASSERT_TRUE(original.rendered) << original.browserLog;
  site.Stop();
  const PageRender fromDisk =
      RenderPage("file://" + rendered, {dir.path() + "/browser-rendered", false, {dir.path() + "/rendered"}});
  ASSERT_TRUE(fromDisk.rendered) << fromDisk.browserLog;
  EXPECT_EQ(DifferingPixels(original, fromDisk), 0);
  EXPECT_TRUE(fromDisk.pageRequests.empty()) << fromDisk.pageRequests.front();
  // The fetched page's copy is the fault the rendered copy is for: its router
  // draws "not found" from a file.
  const PageRender fetchedFromDisk = RenderPage("file://" + fetched, {dir.path() + "/browser-fetched", false, {}});
  ASSERT_TRUE(fetchedFromDisk.rendered) << fetchedFromDisk.browserLog;
  EXPECT_GT(DifferingPixels(original, fetchedFromDisk), 0);
}

}  // namespace
}  // namespace lumivex::test
