// Module apps copied and opened from disk in headless Chromium: a hand-written
// app (imports across folders and origins, export *, a cycle, top-level await,
// import() with a literal, a picture found through import.meta.url, an inline
// module, a module preload, a nomodule fallback) and the output of a real
// bundler build (vendor and route chunks, a lazy route with its own
// stylesheet, an imported picture, crossorigin tags), with its default base,
// with a relative base, and with every address its code loads found by
// import.meta.resolve(). Each module draws a
// block; a bar at the top turns green once every module has drawn, and every
// failed load draws a red mark. A hostile module site, whose strings are
// shaped to break out of their quotes, runs no code in either copy that the
// original did not run. A module named by two tags runs once, and a lazy
// module imported by the address import.meta.resolve() answers draws.
#include <gtest/gtest.h>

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
    // The same build whose emitted code finds the lazy route's chunks, its
    // stylesheet and the picture by new URL(import.meta.resolve(…)): the
    // copy's answer must be an address the URL parser takes whole.
    {"BundledResolvedAddresses", "bundled-resolve", "/index.html"},
};

// The status bar's colour in a screenshot.
std::string StatusColour(const std::string& screenshot) { return PixelColour(screenshot, 400, 15); }

bool AllModulesDrew(const PageRender& render) { return StatusColour(render.screenshot).find("(0,170,0)") != std::string::npos; }

// Renders the original page, which must itself run every module; a failure
// is reported, and the caller stops there.
PageRender RenderRunningOriginal(const std::string& pageUrl, const std::string& folder, bool acceptAnyCertificate) {
  PageRender original = RenderPage(pageUrl, {folder, acceptAnyCertificate, {}});
  EXPECT_TRUE(original.rendered) << original.browserLog;
  EXPECT_TRUE(original.rendered && AllModulesDrew(original))
      << "the original itself does not run: " << StatusColour(original.screenshot);
  return original;
}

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
  const PageRender original = RenderRunningOriginal(pageUrl, dir.path() + "/browser-original", true);
  if (HasFailure()) return;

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

// A module site whose strings are shaped to break out of their quotes when an
// address is written into them raw: each shape would run window.__pwned=1 in
// the copy. The status bar is green when the three modules that must run ran
// and nothing set __pwned, red when something did.
const std::vector<std::pair<std::string, std::string>> kHostileSite = {
    {"index.html",
     "<!doctype html><html><head><style>html,body{margin:0;background:#fff}</style></head><body>\n"
     "<div id=\"bar\" style=\"height:30px;background:#888\"></div>\n"
     // A module whose own address holds a quote: its relative import that was
     // not saved is written as an absolute address in the module's folder.
     "<script type=\"module\" src=\"m/x'+(window.__pwned=1)+'/main.js\"></script>\n"
     "<script type=\"module\" src=\"lib/strings.js\"></script>\n"
     // An inline module naming a saved module through an escaped quote.
     "<script type=\"module\">import './lib/it\\'s.js';</script>\n"
     // An inline module naming, through the page's import map, a module at an
     // address with a quote that the lexer cannot read to its end: it stays a
     // plain file, named in the inlined copy by that address.
     "<script type=\"importmap\">{\"imports\": {\"bad\": \"./m/x'+(window.__pwned=1)+'/bad.js\"}}</script>\n"
     "<script type=\"module\">import('bad').catch(function () {});</script>\n"
     "<script>setTimeout(function () {\n"
     "  document.getElementById(\"bar\").style.background =\n"
     "      window.__pwned ? \"rgb(255,0,0)\" : window.__ran === 3 ? \"rgb(0,170,0)\" : \"rgb(0,0,255)\";\n"
     "}, 1500);</script>\n"
     "</body></html>\n"},
    {"m/x'+(window.__pwned=1)+'/main.js",
     "import('./gone.js').catch(function () {});\nwindow.__ran = (window.__ran || 0) + 1;\n"},
    // A backslash before a quote in a saved module's string: the string's value
    // holds a quote, and a "\" read as "/" would leave that quote bare.
    {"lib/strings.js",
     "import('./gone\\'+(window.__pwned=1)//'\n).catch(function () {});\n"
     "window.__ran = (window.__ran || 0) + 1;\n"},
    {"lib/it's.js", "window.__ran = (window.__ran || 0) + 1;\n"},
    {"m/x'+(window.__pwned=1)+'/bad.js", "/* never closed\n"},
};

TEST(HostileModuleStrings, NoCodeRunsInTheCopyThatDidNotRunInTheOriginal) {
  TempDir dir;
  for (const auto& [path, body] : kHostileSite) dir.Write("site/www/" + path, body);
  FixtureSite site(dir.path() + "/site");
  const std::string pageUrl = site.BaseUrl(Host::Site) + "/index.html";
  const std::string inlined = dir.path() + "/inlined";
  const std::string plain = dir.path() + "/plain/www";
  const ProgramRun run = CopyWithCli(site, pageUrl, inlined + "/index.html", dir.path() + "/home", dir.path());
  // The modules named "gone" are missing on the site too.
  ASSERT_EQ(run.exitCode, 3) << run.out << run.err;
  const ProgramRun plainRun = CopyWithCli(site, pageUrl, plain + "/index.html", dir.path() + "/home", dir.path(),
                                          {"--no-module-inlining"});
  ASSERT_EQ(plainRun.exitCode, 3) << plainRun.out << plainRun.err;

  if (!IsRunnable(kChromiumPath)) GTEST_SKIP() << kChromiumPath << " is not installed";
  if (!IsRunnable("/usr/bin/convert")) GTEST_SKIP() << "ImageMagick's convert is not installed";
  RenderRunningOriginal(pageUrl, dir.path() + "/browser-original", false);
  if (::testing::Test::HasFailure()) return;

  site.Stop();
  const PageRender opened = RenderPage("file://" + inlined + "/index.html", {dir.path() + "/browser-copy", false, {}});
  ASSERT_TRUE(opened.rendered) << opened.browserLog;
  EXPECT_TRUE(AllModulesDrew(opened)) << "inlined copy opened from disk: " << StatusColour(opened.screenshot);

  fs::create_directories(dir.path() + "/plain/static");
  fs::create_directories(dir.path() + "/plain/secure");
  FixtureSite server(dir.path() + "/plain");
  const PageRender served =
      RenderPage(server.BaseUrl(Host::Site) + "/index.html", {dir.path() + "/browser-plain", false, {}});
  ASSERT_TRUE(served.rendered) << served.browserLog;
  EXPECT_TRUE(AllModulesDrew(served)) << "plain copy served over HTTP: " << StatusColour(served.screenshot);
}

// One module named by two module scripts, which must run once, and a lazy
// module found the way bundlers' preload helpers find it: the address that
// import.meta.resolve() answers must be one `new URL` accepts, and importing
// it must run the module. Green when main ran once and lazy drew once, each
// from an absolute address.
const std::vector<std::pair<std::string, std::string>> kResolvingSite = {
    {"index.html",
     "<!doctype html><html><head><style>html,body{margin:0;background:#fff}</style></head><body>\n"
     "<div id=\"bar\" style=\"height:30px;background:#888\"></div>\n"
     "<script type=\"module\" src=\"js/main.js\"></script>\n"
     "<script type=\"module\" async src=\"js/main.js\"></script>\n"
     "<script>setTimeout(function () {\n"
     "  document.getElementById(\"bar\").style.background =\n"
     "      window.__mainRuns === 1 && window.__drawn === 2 ? \"rgb(0,170,0)\" : \"rgb(255,0,0)\";\n"
     "}, 1500);</script>\n"
     "</body></html>\n"},
    {"js/main.js",
     "window.__mainRuns = (window.__mainRuns || 0) + 1;\n"
     "const preload = new URL(import.meta.resolve('./lazy.js'));\n"
     "const lazy = await import('./lazy.js');\n"
     "lazy.draw(preload);\n"
     "const again = await import(import.meta.resolve('./lazy.js'));\n"
     "again.draw(new URL(import.meta.resolve('./lazy.js')));\n"},
    {"js/lazy.js",
     "export function draw(url) {\n"
     "  if (/lazy\\.js$/.test(url.pathname)) window.__drawn = (window.__drawn || 0) + 1;\n"
     "}\n"},
};

TEST(ModulesFoundByResolve, RunOnceFromDiskWhenNamedTwiceAndImportedByTheirResolvedAddress) {
  TempDir dir;
  for (const auto& [path, body] : kResolvingSite) dir.Write("site/www/" + path, body);
  FixtureSite site(dir.path() + "/site");
  const std::string pageUrl = site.BaseUrl(Host::Site) + "/index.html";
  const std::string inlined = dir.path() + "/inlined";
  const ProgramRun run = CopyWithCli(site, pageUrl, inlined + "/index.html", dir.path() + "/home", dir.path());
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_NE(run.out.find("模块内联：2 个模块"), std::string::npos) << run.out;

  if (!IsRunnable(kChromiumPath)) GTEST_SKIP() << kChromiumPath << " is not installed";
  if (!IsRunnable("/usr/bin/convert")) GTEST_SKIP() << "ImageMagick's convert is not installed";
  RenderRunningOriginal(pageUrl, dir.path() + "/browser-original", false);
  if (::testing::Test::HasFailure()) return;

  site.Stop();
  const PageRender opened = RenderPage("file://" + inlined + "/index.html", {dir.path() + "/browser-copy", false, {}});
  ASSERT_TRUE(opened.rendered) << opened.browserLog;
  EXPECT_TRUE(AllModulesDrew(opened)) << StatusColour(opened.screenshot) << opened.browserLog;
  EXPECT_EQ(opened.pageRequests, std::vector<std::string>{});
}

}  // namespace
}  // namespace lumivex::test
