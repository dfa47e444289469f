// Module apps copied and opened from disk in headless Chromium: a hand-written
// app (imports across folders and origins, export *, a cycle, top-level await,
// import() with a literal, a picture found through import.meta.url, an inline
// module, a module preload, a nomodule fallback) and the output of a real
// bundler build (vendor and route chunks, a lazy route with its own
// stylesheet, an imported picture, crossorigin tags), with its default and
// with a relative base. Each module draws a
// block; a bar at the top turns green once every module has drawn, and every
// failed load draws a red mark.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "cli/browser_check.h"
#include "cli/child_process.h"
#include "cli/fixture_site.h"
#include "support/temp_dir.h"

namespace lumivex::test {
namespace {

namespace fs = std::filesystem;

struct ModuleApp {
  std::string name;
  std::string fixture;  // under tests/fixtures/modules/
  std::string path;     // of the page on its site
};

const std::vector<ModuleApp> kApps = {
    {"HandWritten", "handmade", "/app/index.html"},
    {"Bundled", "bundled", "/index.html"},
    // The same build with the relative base "./": its preload helper reads a
    // lazy chunk's stylesheet against import.meta.url.
    {"BundledRelativeBase", "bundled-relative", "/index.html"},
};

// The status bar's colour in a screenshot, as ImageMagick names it.
std::string StatusColour(const std::string& screenshot) {
  const std::string command = "convert '" + screenshot + "' -format '%[pixel:p{400,15}]' info: 2>/dev/null";
  std::string colour;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[128];
    while (fgets(buffer, sizeof buffer, pipe) != nullptr) colour += buffer;
    pclose(pipe);
  }
  return colour;
}

bool AllModulesDrew(const PageRender& render) { return StatusColour(render.screenshot).find("(0,170,0)") != std::string::npos; }

// Paths of every file the fixture serves from `host` (its notes aside).
std::vector<std::string> ServedPaths(const std::string& root, const char* folder) {
  std::vector<std::string> paths;
  const fs::path base = fs::path(root) / folder;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(base)) {
    if (entry.is_regular_file() && entry.path().filename() != "README") {
      paths.push_back("/" + fs::relative(entry.path(), base).string());
    }
  }
  return paths;
}

void ExpectEveryFileFetchedOnce(const std::string& root, const std::vector<HostRequest>& requests) {
  std::map<std::pair<Host, std::string>, int> fetches;
  for (const HostRequest& request : requests) ++fetches[{request.host, request.path}];
  for (const auto& [host, folder] : std::vector<std::pair<Host, const char*>>{{Host::Site, "www"}, {Host::Other, "static"}}) {
    for (const std::string& path : ServedPaths(root, folder)) {
      EXPECT_EQ((fetches[{host, path}]), 1) << folder << path << " is not fetched exactly once";
    }
  }
  for (const auto& [where, count] : fetches) EXPECT_LE(count, 1) << where.second << " is fetched " << count << " times";
}

void ExpectSamePicture(const PageRender& original, const PageRender& opened) {
  const PixelDifference difference = ComparePngs(original.screenshot, opened.screenshot);
  ASSERT_EQ(difference.error, "");
  EXPECT_EQ(difference.differing, 0) << difference.differing << " of " << difference.total << " pixels differ";
}

// Keeps the copies and screenshots in $LUMIVEX_KEEP_COPIES/<app>, to look at.
void KeepForInspection(const ModuleApp& app, const TempDir& dir) {
  const char* keep = std::getenv("LUMIVEX_KEEP_COPIES");
  if (keep == nullptr || *keep == '\0') return;
  const fs::path target = fs::path(keep) / app.name;
  std::error_code ignored;
  fs::remove_all(target, ignored);
  fs::create_directories(target, ignored);
  fs::copy(dir.path(), target, fs::copy_options::recursive, ignored);
}

void PrintTo(const ModuleApp& app, std::ostream* out) { *out << app.name; }

class ModuleCopyTest : public ::testing::TestWithParam<ModuleApp> {};

TEST_P(ModuleCopyTest, EveryModuleRunsFromDiskAndServedAsFiles) {
  const ModuleApp& app = GetParam();
  const std::string root = std::string(LUMIVEX_TESTS_DIR) + "/fixtures/modules/" + app.fixture;
  TempDir dir;
  FixtureSite site(root);
  const std::string pageUrl = site.BaseUrl(Host::Site) + app.path;
  const std::string inlined = dir.path() + "/inlined";
  const std::string plain = dir.path() + "/plain/www";

  const ProgramRun run = CopyWithCli(site, pageUrl, inlined + "/index.html", dir.path() + "/home", dir.path());
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_NE(run.out.find("模块内联："), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("模块代码中离线副本无法跟随"), std::string::npos) << run.out;
  ExpectEveryFileFetchedOnce(root, site.Requests());
  const ProgramRun plainRun = CopyWithCli(site, pageUrl, plain + "/index.html", dir.path() + "/home", dir.path(),
                                          {"--no-module-inlining"});
  ASSERT_EQ(plainRun.exitCode, 0) << plainRun.out << plainRun.err;
  EXPECT_EQ(plainRun.out.find("模块内联："), std::string::npos) << plainRun.out;

  if (!IsRunnable(kChromiumPath)) GTEST_SKIP() << kChromiumPath << " is not installed";
  if (!IsRunnable("/usr/bin/compare")) GTEST_SKIP() << "ImageMagick's compare is not installed";
  const PageRender original = RenderPage(pageUrl, {dir.path() + "/browser-original", true, {}});
  ASSERT_TRUE(original.rendered) << original.browserLog;
  ASSERT_TRUE(AllModulesDrew(original)) << "the original itself does not run: " << StatusColour(original.screenshot);

  site.Stop();
  struct Keep {
    const ModuleApp& app;
    const TempDir& dir;
    ~Keep() { KeepForInspection(app, dir); }
  } keep{app, dir};
  {
    SCOPED_TRACE("inlined copy opened from disk");
    const PageRender opened = RenderPage("file://" + inlined + "/index.html", {dir.path() + "/browser-copy", false, {}});
    ASSERT_TRUE(opened.rendered) << opened.browserLog;
    EXPECT_TRUE(AllModulesDrew(opened)) << StatusColour(opened.screenshot);
    EXPECT_EQ(opened.pageRequests, std::vector<std::string>{});
    ExpectSamePicture(original, opened);
  }
  {
    SCOPED_TRACE("plain copy served over HTTP");
    fs::create_directories(dir.path() + "/plain/static");
    fs::create_directories(dir.path() + "/plain/secure");
    FixtureSite server(dir.path() + "/plain");
    const PageRender served = RenderPage(server.BaseUrl(Host::Site) + "/index.html",
                                         {dir.path() + "/browser-plain", false, {}});
    ASSERT_TRUE(served.rendered) << served.browserLog;
    EXPECT_TRUE(AllModulesDrew(served)) << StatusColour(served.screenshot);
    for (const HostRequest& request : server.Requests()) {
      if (request.path == "/favicon.ico") continue;  // the browser's own
      EXPECT_TRUE(server.Served(request.host, request.path) != nullptr) << request.path << " is not in the copy";
    }
    ExpectSamePicture(original, served);
  }
}

INSTANTIATE_TEST_SUITE_P(ModuleApps, ModuleCopyTest, ::testing::ValuesIn(kApps),
                         [](const ::testing::TestParamInfo<ModuleApp>& info) { return info.param.name; });

}  // namespace
}  // namespace lumivex::test
