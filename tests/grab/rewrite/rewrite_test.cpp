#include "grab/rewrite/rewrite.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/scoped_env.h"

namespace lumivex {
namespace {

using test::ReadFileContents;
using test::ScopedHome;
using test::WriteFileContents;

std::vector<std::string> Segments(const char* reference) {
  TextList list;
  AppendStylesheetSegments(reference, list);
  std::vector<std::string> segments;
  for (int i = 1; i <= list.Count(); ++i) segments.push_back(list[i].str());
  return segments;
}

TEST(AppendStylesheetSegments, SplitsTheFolderOfAStylesheetReference) {
  using List = std::vector<std::string>;
  struct Case {
    const char* reference;
    List segments;
  };
  const Case cases[] = {
      {"css/main.css", {"css/"}},
      {"/css/main.css", {"css/"}},
      {"../css/main.css", {"../", "css/"}},
      {"http://shop.test/css/main.css", {"http://", "shop.test/", "css/"}},
      {"https://cdn.test/a/b.css", {"https://", "cdn.test/", "a/"}},
      {"a/b/c.css", {"a/", "b/"}},
      {"main.css", {}},
      {"/main.css", {}},  // the site root adds no segment
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.reference);
    EXPECT_EQ(Segments(row.reference), row.segments);
  }
}

// A copy laid out as the download passes leave it: the page in site/, its
// data folder beside it, the list files in the program's folder.
class RewriteLinksTest : public ::testing::Test {
 protected:
  ScopedHome home;
  std::string site = home.path() + "/site";
  std::string page = site + "/index.html";
  std::string data = site + "/indexdata/";
  SaveLocations locations{Text((site + "/").c_str()), "indexdata/"};
  Text siteRoot = "http://shop.test";
  PageBase base = PageBaseFor(siteRoot, "http://shop.test/index.html");

  void SetUp() override { std::filesystem::create_directories(data); }

  void List(const std::vector<std::string>& entries, const std::vector<std::string>& stylesheets) {
    std::string entryFile, stylesheetFile;
    for (const std::string& entry : entries) entryFile += entry + "\r\n";
    for (const std::string& stylesheet : stylesheets) stylesheetFile += stylesheet + "\r\n";
    WriteFileContents(home.path() + "/temp.txt", entryFile);
    WriteFileContents(home.path() + "/temp_css.txt", stylesheetFile);
  }

  void Rewrite() { RewriteLinks(siteRoot, Text(page.c_str()), locations, base); }
};

TEST_F(RewriteLinksTest, PointsPageAndStylesheetAtTheLocalCopies) {
  WriteFileContents(page,
                    R"(<link rel="stylesheet" href="css/main.css"><img src="images/logo.gif">)");
  WriteFileContents(data + "cssmain.css", "h1{background:url(img/top.gif)}");
  List({"css/main.css", "images/logo.gif", "css/img/top.gif"}, {"css/main.css"});

  Rewrite();

  EXPECT_EQ(ReadFileContents(page),
            R"(<link rel="stylesheet" href="indexdata/cssmain.css"><img src="indexdata/imageslogo.gif">)");
  EXPECT_EQ(ReadFileContents(data + "cssmain.css"), "h1{background:url(imgtop.gif)}");
}

TEST_F(RewriteLinksTest, SameSiteAbsoluteAndRootRelativeReferences) {
  WriteFileContents(page,
                    R"(<link href="http://shop.test/css/main.css" rel=stylesheet>)"
                    R"(<img src="http://shop.test/images/a.gif"><img src="/img/b.gif">)"
                    R"(<script src="http://shop.test.cdn.test/x.js"></script>)");
  List({"/css/main.css", "http://shop.test/images/a.gif", "/img/b.gif"}, {});

  Rewrite();

  EXPECT_EQ(ReadFileContents(page),
            R"(<link href="indexdata/cssmain.css" rel=stylesheet>)"
            R"(<img src="indexdata/imagesa.gif"><img src="indexdata/imgb.gif">)"
            R"(<script src="http://shop.test.cdn.test/x.js"></script>)");
}

TEST_F(RewriteLinksTest, ReplacesOnlyWholeReferences) {
  WriteFileContents(page, R"(<img src="a.gif"><img src="banana.gif"><img src="scripts/a.gif">)");
  List({"a.gif"}, {});
  Rewrite();
  EXPECT_EQ(ReadFileContents(page),
            R"(<img src="indexdata/shop.testa.gif"><img src="banana.gif"><img src="scripts/a.gif">)");
}

TEST_F(RewriteLinksTest, StylesheetRootRelativeAndAbsoluteUrlsAreRewrittenToo) {
  WriteFileContents(page, R"(<link href="css/main.css" rel="stylesheet">)");
  WriteFileContents(data + "cssmain.css",
                    "a{background:url(/common/img/logo2.png)}"
                    "b{background:url('http://cdn.test/pics/x.png')}"
                    "c{background:url(../img/up.gif)}");
  List({"css/main.css", "/common/img/logo2.png", "http://cdn.test/pics/x.png", "css/../img/up.gif"},
       {"css/main.css"});

  Rewrite();

  EXPECT_EQ(ReadFileContents(data + "cssmain.css"),
            "a{background:url(imglogo2.png)}"
            "b{background:url('picsx.png')}"
            "c{background:url(imgup.gif)}");
}

TEST_F(RewriteLinksTest, KeepsEverythingAfterAZeroByte) {
  WriteFileContents(page, std::string("<img src=\"a.gif\">\0<img src=\"b.gif\">", 35));
  List({"a.gif", "b.gif"}, {});
  Rewrite();
  EXPECT_EQ(ReadFileContents(page),
            std::string("<img src=\"indexdata/shop.testa.gif\">\0<img src=\"indexdata/shop.testb.gif\">", 73));
}

TEST_F(RewriteLinksTest, MissingFilesAreLeftAlone) {
  List({"a.gif"}, {"css/gone.css"});
  Rewrite();
  EXPECT_FALSE(std::filesystem::exists(page));
  EXPECT_FALSE(std::filesystem::exists(data + "cssgone.css"));
}

}  // namespace
}  // namespace lumivex
