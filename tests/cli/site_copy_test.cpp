// A whole run of lumivex-cli over the fixture site of tests/fixtures/site/,
// served live: the page /shop/index.html on one server, a script and a
// stylesheet background on a second one, an image over HTTPS on a third. The
// tables below declare what the run must print and write; the last test opens
// the copy from disk in a real browser with the servers gone.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "cli/browser_check.h"
#include "cli/child_process.h"
#include "cli/fixture_site.h"
#include "support/temp_dir.h"

namespace lumivex::test {
namespace {

namespace fs = std::filesystem;

// The saved page is <copy>/index.html, so its data folder is <copy>/indexdata.
constexpr const char* kDataFolderName = "indexdata";

// Every resource the run saves, in the order it is downloaded and listed.
// References are as the page or a stylesheet names them (stylesheet
// backgrounds with the stylesheet's folder in front); {{SITE}}, {{OTHER}} and
// {{TLS}} stand for the servers' base URLs.
struct SavedResource {
  std::string reference;
  Host host;
  std::string path;       // where that server has it
  std::string localName;  // the file in the data folder
  bool stylesheet = false;
};

const std::vector<SavedResource> kSavedResources = {
    {"css/main.css", Host::Site, "/shop/css/main.css", "cssmain.css", true},
    {"/styles/theme.css", Host::Site, "/styles/theme.css", "stylestheme.css", true},
    {"js/app.js", Host::Site, "/shop/js/app.js", "jsapp.js"},
    {"{{OTHER}}/lib/widget.js", Host::Other, "/lib/widget.js", "libwidget.js"},
    {"img/logo.png", Host::Site, "/shop/img/logo.png", "imglogo.png"},
    {"../images/hero.gif", Host::Site, "/images/hero.gif", "imageshero.gif"},
    {"{{SITE}}/icons/star.png", Host::Site, "/icons/star.png", "iconsstar.png"},
    {"{{TLS}}/badges/seal.png", Host::Tls, "/badges/seal.png", "badgesseal.png"},
    {"img/banner.png", Host::Site, "/shop/img/banner.png", "imgbanner.png"},
    {"img/tile.gif", Host::Site, "/shop/img/tile.gif", "imgtile.gif"},
    {"media/intro.swf", Host::Site, "/shop/media/intro.swf", "mediaintro.swf"},
    {"css/../img/stripe.png", Host::Site, "/shop/img/stripe.png", "imgstripe.png"},
    {"/images/bg.png", Host::Site, "/images/bg.png", "imagesbg.png"},
    {"/styles/../fonts/blocks.ttf", Host::Site, "/fonts/blocks.ttf", "fontsblocks.ttf"},
    {"/styles/img/dot.png", Host::Site, "/styles/img/dot.png", "imgdot.png"},
    {"{{OTHER}}/art/wave.png", Host::Other, "/art/wave.png", "artwave.png"},
};

const std::vector<std::string> kExpectedLog = {
    "开始下载网页",
    "开始获取网页编码",
    "网页编码为： UTF-8",
    "{{SITE}}/shop/index.html 下载成功！",
    "开始下载框架网页",
    "开始下载CSS文件",
    "css/main.css 下载成功！",
    "/styles/theme.css 下载成功！",
    "开始下载JS文件",
    "js/app.js 下载成功！",
    "js/missing.js 下载失败！（HTTP 404）",
    "{{OTHER}}/lib/widget.js 下载成功！",
    "开始下载IMG图片",
    "img/logo.png 下载成功！",
    "../images/hero.gif 下载成功！",
    "{{SITE}}/icons/star.png 下载成功！",
    "{{TLS}}/badges/seal.png 下载成功！",
    "开始下载网页内CSS背景图片",
    "img/banner.png 下载成功！",
    "img/tile.gif 下载成功！",
    "开始下载网页内SWF文件",
    "media/intro.swf 下载成功！",
    "开始下载其他资源",
    "开始下载CSS文件内背景图片",
    "css/../img/stripe.png 下载成功！",
    "/images/bg.png 下载成功！",
    "/styles/../fonts/blocks.ttf 下载成功！",
    "/styles/img/dot.png 下载成功！",
    "{{OTHER}}/art/wave.png 下载成功！",
    "离线检查：本地 18 个，缺失 0 个，网络资源 1 个，外部链接 0 个",
    "副本不完整：未保存 1 个资源，打开时需联网",
    "共保存 17 个文件，失败 1 个；主页面：{{COPY}}/index.html",
    "失败：{{SITE}}/shop/js/missing.js（HTTP 404）",
    "运行完成！",
};

// What was not saved stays on the network: the script that answered 404.
const char* const kFailedReference = "js/missing.js";
const char* const kFailedAddress = "{{SITE}}/shop/js/missing.js";

// Each reference as the served file holds it, and the link the copy must hold
// instead: relative to the page, or to the stylesheet in the data folder.
struct Rewrite {
  std::string served;
  std::string link;
};

struct RewrittenFile {
  Host host;
  std::string servedPath;
  std::string savedAs;  // relative to the copy's folder
  std::vector<Rewrite> rewrites;
};

const std::vector<RewrittenFile> kRewrittenFiles = {
    {Host::Site, "/shop/index.html", "index.html",
     {{"css/main.css", "indexdata/cssmain.css"},
      {"/styles/theme.css", "indexdata/stylestheme.css"},
      {"js/app.js", "indexdata/jsapp.js"},
      {"{{OTHER}}/lib/widget.js", "indexdata/libwidget.js"},
      {"img/logo.png", "indexdata/imglogo.png"},
      {"../images/hero.gif", "indexdata/imageshero.gif"},
      {"{{SITE}}/icons/star.png", "indexdata/iconsstar.png"},
      {"{{TLS}}/badges/seal.png", "indexdata/badgesseal.png"},
      {"img/banner.png", "indexdata/imgbanner.png"},
      {"img/tile.gif", "indexdata/imgtile.gif"},
      {"media/intro.swf", "indexdata/mediaintro.swf"},
      {kFailedReference, kFailedAddress}}},
    {Host::Site, "/shop/css/main.css", "indexdata/cssmain.css",
     {{"../img/stripe.png", "imgstripe.png"}, {"/images/bg.png", "imagesbg.png"}}},
    {Host::Site, "/styles/theme.css", "indexdata/stylestheme.css",
     {{"../fonts/blocks.ttf", "fontsblocks.ttf"},
      {"img/dot.png", "imgdot.png"},
      {"{{OTHER}}/art/wave.png", "artwave.png"}}},
};

std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

std::vector<std::string> SplitLines(const std::string& text, const std::string& lineEnd) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end = text.find(lineEnd); end != std::string::npos; end = text.find(lineEnd, start)) {
    lines.push_back(text.substr(start, end - start));
    start = end + lineEnd.size();
  }
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

std::set<std::string> FileNamesIn(const std::string& folder) {
  std::set<std::string> names;
  std::error_code ignored;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder, ignored)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

// One copy of the fixture site, made once for all the tests of the suite.
struct SiteCopy {
  TempDir dir;
  FixtureSite site{std::string(LUMIVEX_TESTS_DIR) + "/fixtures/site"};
  std::string home = dir.path() + "/home";
  std::string copyFolder = dir.path() + "/copy";
  std::string pagePath = copyFolder + "/index.html";
  std::string dataFolder = copyFolder + "/" + kDataFolderName;
  ProgramRun run;

  SiteCopy() {
    run = CopyWithCli(site, site.BaseUrl(Host::Site) + "/shop/index.html", pagePath, home, dir.path());
  }

  std::string Saved(const std::string& relativePath) const {
    return ReadFileContents(copyFolder + "/" + relativePath);
  }

  // The served text with every expected link put in.
  std::string ExpectedText(const RewrittenFile& file) const {
    const std::string* served = site.Served(file.host, file.servedPath);
    if (served == nullptr) return "";
    std::string text = *served;
    for (const Rewrite& rewrite : file.rewrites) {
      const std::string reference = site.FillIn(rewrite.served);
      EXPECT_NE(text.find(reference), std::string::npos) << file.servedPath << " does not name " << reference;
      text = ReplaceAll(text, reference, site.FillIn(rewrite.link));
    }
    return text;
  }
};

class SiteCopyTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { copy_ = std::make_unique<SiteCopy>(); }
  static void TearDownTestSuite() { copy_.reset(); }

  void SetUp() override {
    ASSERT_FALSE(copy_->run.timedOut) << "lumivex-cli did not finish\n" << copy_->run.out;
    // The fixture names one script that answers 404: saved, with a failure.
    ASSERT_EQ(copy_->run.exitCode, 3) << copy_->run.out << copy_->run.err;
  }

  static inline std::unique_ptr<SiteCopy> copy_;
};

TEST_F(SiteCopyTest, StatusLogReportsEveryDownloadInPassOrder) {
  std::vector<std::string> expected;
  for (const std::string& line : kExpectedLog) {
    expected.push_back(ReplaceAll(copy_->site.FillIn(line), "{{COPY}}", copy_->copyFolder));
  }
  EXPECT_EQ(SplitLines(copy_->run.out, "\n"), expected) << copy_->run.out;
  EXPECT_EQ(copy_->run.err, "");
}

TEST_F(SiteCopyTest, DataFolderHoldsExactlyTheSavedResourcesAsServed) {
  std::set<std::string> expectedNames;
  for (const SavedResource& resource : kSavedResources) {
    SCOPED_TRACE(resource.reference);
    expectedNames.insert(resource.localName);
    if (resource.stylesheet) continue;  // rewritten; see the rewriting test
    const std::string* served = copy_->site.Served(resource.host, resource.path);
    ASSERT_NE(served, nullptr) << "the fixture has no " << resource.path;
    EXPECT_TRUE(copy_->Saved(std::string(kDataFolderName) + "/" + resource.localName) == *served)
        << resource.localName << " differs from what the server sent";
  }
  // Nothing else: in particular nothing under the name of the script that
  // answered 404 (jsmissing.js).
  EXPECT_EQ(FileNamesIn(copy_->dataFolder), expectedNames);
  EXPECT_EQ(FileNamesIn(copy_->copyFolder), (std::set<std::string>{"index.html", "indexdata"}));
}

TEST_F(SiteCopyTest, ListFilesNameWhatWasSavedInPassOrder) {
  std::string entries, stylesheets;
  for (const SavedResource& resource : kSavedResources) {
    const std::string line = copy_->site.FillIn(resource.reference) + "\r\n";
    entries += line;
    if (resource.stylesheet) stylesheets += line;
  }
  EXPECT_EQ(ReadFileContents(copy_->home + "/temp.txt"), entries);
  EXPECT_EQ(ReadFileContents(copy_->home + "/temp_css.txt"), stylesheets);
}

TEST_F(SiteCopyTest, RewrittenLinksPointAtSavedFilesAndNothingElseChanged) {
  for (const RewrittenFile& file : kRewrittenFiles) {
    SCOPED_TRACE(file.savedAs);
    EXPECT_EQ(copy_->Saved(file.savedAs), copy_->ExpectedText(file));
    const std::string linkFolder = fs::path(copy_->copyFolder + "/" + file.savedAs).parent_path().string();
    for (const Rewrite& rewrite : file.rewrites) {
      if (rewrite.link == kFailedAddress) continue;
      EXPECT_TRUE(fs::is_regular_file(linkFolder + "/" + rewrite.link)) << rewrite.link << " names no saved file";
    }
  }
}

// Which saved file stands for what a server sent: the page or a resource.
std::string CopiedFileFor(const SiteCopy& copy, const HostRequest& request) {
  if (request.host == Host::Site && request.path == "/shop/index.html") return copy.pagePath;
  for (const SavedResource& resource : kSavedResources) {
    if (resource.host == request.host && resource.path == request.path) {
      return copy.dataFolder + "/" + resource.localName;
    }
  }
  return "";
}

TEST_F(SiteCopyTest, CopyOpensFromDiskWithoutNetworkAndLooksLikeTheOriginal) {
  if (!IsRunnable(kChromiumPath)) GTEST_SKIP() << kChromiumPath << " is not installed";
  if (!IsRunnable("/usr/bin/compare")) GTEST_SKIP() << "ImageMagick's compare is not installed";
  SiteCopy& copy = *copy_;

  copy.site.ClearRequests();
  RenderSettings originalSettings{copy.dir.path() + "/browser-original", true, {}};
  const PageRender original = RenderPage(copy.site.BaseUrl(Host::Site) + "/shop/index.html", originalSettings);
  ASSERT_TRUE(original.rendered) << original.browserLog;

  // What the servers sent for the page to show, each with the file that stands
  // for it in the copy. The NetLog must show these as the page's own requests:
  // were it blind to them, finding none for the copy below would prove nothing.
  std::vector<HostRequest> served;
  for (const HostRequest& request : copy.site.Requests()) {
    if (copy.site.Served(request.host, request.path) != nullptr) served.push_back(request);
  }
  ASSERT_GT(served.size(), 10u) << "the browser fetched too little of the original";
  for (const HostRequest& request : served) {
    const std::string url = copy.site.BaseUrl(request.host) + request.path;
    SCOPED_TRACE(url);
    EXPECT_NE(CopiedFileFor(copy, request), "") << "the browser loaded a resource that the copy lacks";
    if (request.path != "/shop/index.html") {
      EXPECT_NE(std::find(original.pageRequests.begin(), original.pageRequests.end(), url),
                original.pageRequests.end())
          << "the NetLog does not show the page's request";
    }
  }

  copy.site.Stop();
  RenderSettings copySettings{copy.dir.path() + "/browser-copy", false, {copy.copyFolder, copy.dataFolder}};
  const PageRender opened = RenderPage("file://" + copy.pagePath, copySettings);
  ASSERT_TRUE(opened.rendered) << opened.browserLog;

  // Only what failed in the original, and so was not saved, is asked of the network.
  EXPECT_EQ(opened.pageRequests, std::vector<std::string>{copy.site.FillIn(kFailedAddress)})
      << "the copy asked the network";
  for (const HostRequest& request : served) {
    const std::string file = CopiedFileFor(copy, request);
    if (file.empty()) continue;
    EXPECT_EQ(opened.openedFiles.count(file), 1u) << file << " was not loaded from disk";
  }

  const PixelDifference difference = ComparePngs(original.screenshot, opened.screenshot);
  ASSERT_EQ(difference.error, "");
  const double differingPercent = 100.0 * static_cast<double>(difference.differing) /
                                  static_cast<double>(std::max(difference.total, 1L));
  EXPECT_LT(differingPercent, 0.5) << difference.differing << " of " << difference.total << " pixels differ";
}

}  // namespace
}  // namespace lumivex::test
