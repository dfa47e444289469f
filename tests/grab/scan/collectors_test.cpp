#include "grab/scan/collectors.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "grab/names/resolve.h"
#include "primitives/text_test_support.h"

namespace lumivex {
namespace {

using Refs = std::vector<std::string>;

// The state the collectors of one run share, with the pauses off.
class ScanRun {
 public:
  explicit ScanRun(const char* siteRoot = "http://shop.test",
                   const char* pageAddress = "http://shop.test/index.html")
      : siteRoot_(siteRoot), pageAddress_(pageAddress) {}
  ScanRun(const ScanRun&) = delete;
  ScanRun& operator=(const ScanRun&) = delete;

  ScanContext& scan() { return scan_; }
  const Text& seenText() const { return seenText_; }

 private:
  Text siteRoot_;
  Text pageAddress_;
  Text seenText_;
  ScanContext scan_{siteRoot_, pageAddress_, seenText_, 0};
};

Refs ListOf(const TextList& list) {
  Refs refs;
  for (int i = 1; i <= list.Count(); ++i) refs.push_back(list[i].str());
  return refs;
}

using PageCollector = void (*)(const Text&, ScanContext&, TextList&);

Refs CollectFresh(PageCollector collect, const char* page) {
  ScanRun run;
  TextList list;
  collect(page, run.scan(), list);
  return ListOf(list);
}

struct PageCase {
  const char* name;
  const char* page;
  Refs expected;
};

void ExpectCollects(PageCollector collect, const std::vector<PageCase>& cases) {
  for (const PageCase& row : cases) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(CollectFresh(collect, row.page), row.expected);
  }
}

TEST(CollectStylesheetLinks, TakesHrefsOfStylesheetLinkTags) {
  ExpectCollects(
      CollectStylesheetLinks,
      {
          {"quoted, with type", R"(<link rel="stylesheet" type="text/css" href="css/a.css">)",
           {"css/a.css"}},
          {"all values bare", "<link rel=stylesheet type=text/css href=css/a.css>", {"css/a.css"}},
          {"type alone", R"(<link type="text/css" href="t.css">)", {"t.css"}},
          {"rel alone, as pages write it today", R"(<link rel="stylesheet" href="css/style.css">)",
           {"css/style.css"}},
          {"rel alone, bare and in capitals", "<LINK REL=STYLESHEET HREF=Site.css>", {"Site.css"}},
          {"neither type nor rel stylesheet", R"(<link rel="icon" href="favicon.ico">)", {}},
          {"capitals keep the value's case", R"(<LINK TYPE="TEXT/CSS" HREF="A.css">)", {"A.css"}},
          {"single quotes", "<link rel='stylesheet' href='q.css'>", {"q.css"}},
          {"spaces leave the value", R"(<link rel="stylesheet" href="my file.css">)", {"myfile.css"}},
          {"named twice, once in other case",
           R"(<link rel="stylesheet" href="a.css"><link rel="stylesheet" href="A.CSS">)", {"a.css"}},
          {"line break after the tag name: no tag start", "<link\nrel=stylesheet href=a.css>", {}},
          {"only the first href is probed",
           R"(<link rel=stylesheet data-href="x.css" href=a.css>)", {"x.css"}},
          {"same-site absolute href becomes root-relative",
           R"(<link rel="stylesheet" href="http://shop.test/css/a.css">)", {"/css/a.css"}},
          {"host in other letter case stays absolute",
           R"(<link rel="stylesheet" href="HTTP://SHOP.TEST/css/a.css">)",
           {"HTTP://SHOP.TEST/css/a.css"}},
          {"other site stays absolute", R"(<link rel="stylesheet" href="https://cdn.test/a.css">)",
           {"https://cdn.test/a.css"}},
          {"values that name nothing",
           R"(<link rel="stylesheet" href=""><link rel="stylesheet" href="#x">)"
           R"(<link rel="stylesheet" href="data:text/css,b{}">)",
           {}},
      });
}

TEST(CollectStylesheetLinks, CutsTheFirstCommentOnly) {
  ExpectCollects(
      CollectStylesheetLinks,
      {
          {"in the first comment: dropped; in a later one: taken",
           R"(<!-- <link rel="stylesheet" href="old.css"> --><link rel="stylesheet" href="new.css">)"
           R"(<!-- <link rel="stylesheet" href="later.css"> -->)",
           {"new.css", "later.css"}},
          // The inside goes where it stands only: a comment holding one space
          // must not take every space (and so every tag start) with it.
          {"a comment of one space", R"(<!-- --><link rel="stylesheet" href="a.css">)", {"a.css"}},
          {"the same text outside the comment stays",
           R"(<!--a.css--><link rel="stylesheet" href="a.css">)", {"a.css"}},
          {"no comment start: nothing is cut", R"(<link rel="stylesheet" href="a.css">-->)",
           {"a.css"}},
          {"comment never closed", R"(<link rel="stylesheet" href="a.css"><!-- x)", {"a.css"}},
      });
}

TEST(CollectScriptAndImageSources, TakeSrcValues) {
  ExpectCollects(
      CollectScriptSources,
      {
          {"script with src", R"(<script type="text/javascript" src="js/a.js"></script>)",
           {"js/a.js"}},
          {"inline script", "<script type=text/javascript>var a = 1;</script>", {}},
          {"bare src", "<SCRIPT SRC=js/B.js></SCRIPT>", {"js/B.js"}},
          {"same-site absolute stays absolute", R"(<script src="http://shop.test/js/a.js"></script>)",
           {"http://shop.test/js/a.js"}},
          {"line break after the tag name", "<script\nsrc=\"a.js\"></script>", {}},
          {"javascript: names nothing", R"~(<script src="javascript:void(0)"></script>)~", {}},
      });
  ExpectCollects(
      CollectImageSources,
      {
          {"quoted", R"(<img src="images/a.gif" alt="">)", {"images/a.gif"}},
          {"bare with other attributes", "<img src=a.gif alt=x>", {"a.gif"}},
          {"data-src before src: both", R"(<img data-src="x.gif" src="y.gif">)",
           {"x.gif", "y.gif"}},
          {"the page's own address is removed first", R"(<img src="http://shop.test/index.html">)",
           {}},
          {"inline data image", R"(<img src="data:image/gif;base64,R0lGOD">)", {}},
          {"three images, one twice",
           R"(<img src="a.gif"><IMG SRC="b.gif"><img src="a.gif"><img src="c.gif">)",
           {"a.gif", "b.gif", "c.gif"}},
      });
}

TEST(CollectFlashMovies, TakesSrcAndValueOfTheTagsAroundSwf) {
  ExpectCollects(
      CollectFlashMovies,
      {
          {"embed src", R"(<embed src="a.swf" width="10">)", {"a.swf"}},
          {"param value and embed src of one movie",
           R"(<object><param name="movie" value="m.swf"><embed src="m.swf"></object>)", {"m.swf"}},
          {"bare param value", "<param name=movie value=flash/b.swf>", {"flash/b.swf"}},
          {"movie named in data only", R"(<object data="x.swf"></object>)", {}},
          {"src and value in one tag", R"(<embed src="a.swf" value="x.swf">)", {"a.swf", "x.swf"}},
          {".swf in the text of an element",
           R"(<p>see movie.swf</p><embed src="a.swf">)", {"a.swf"}},
          {"single quotes and capitals", "<EMBED SRC='Big.SWF'>", {"Big.SWF"}},
      });
}

TEST(CollectPageBackgrounds, TakesUrlsOfStyleBlocksAndBackgroundAttributes) {
  ExpectCollects(
      CollectPageBackgrounds,
      {
          {"bare url(", "<style>body{background:url(images/bg.gif)}</style>", {"images/bg.gif"}},
          {"double quotes", R"~(<style>b{background:url("d.gif")}</style>)~", {"d.gif"}},
          {"single quotes and spaces", "<style>b{background: url( 's.gif' )}</style>", {"s.gif"}},
          {"block without url", "<style>p{color:red}</style>", {}},
          {"first quoted, second bare: first only",
           R"~(<style>b{x:url("q.gif");y:url(bare.gif)}</style>)~", {"q.gif"}},
          {"first bare, second quoted: first only",
           R"~(<style>b{x:url(bare.gif);y:url("q.gif")}</style>)~", {"bare.gif"}},
          {"other brackets are repaired harmlessly",
           "<style>b{color:rgb(1,2,3);background:url(a.gif)}</style>", {"a.gif"}},
          {"a script's braces count", "<script>function f(){ s.src = url('js.gif'); }</script>",
           {"js.gif"}},
          {"inline style attribute is not read",
           R"~(<div style="background:url(c.gif)">x</div>)~", {}},
          {"background attributes, quoted and bare",
           R"(<body background="images/body.gif"><table><td background=images/td.gif>)",
           {"images/body.gif", "images/td.gif"}},
          {"inline data image", "<style>b{background:url(data:image/png;base64,AAAA)}</style>", {}},
      });
}

TEST(CollectStylesheetBackgrounds, PutsTheStylesheetsFolderInFrontOfRelativeValues) {
  struct Case {
    const char* name;
    const char* stylesheet;
    const char* reference;
    Refs expected;
  };
  const Case cases[] = {
      {"relative value, stylesheet in a folder", "b{background:url(../img/bg.gif)}",
       "css/style.css", {"css/../img/bg.gif"}},
      {"stylesheet at the top", "b{background:url(../img/bg.gif)}", "style.css", {"../img/bg.gif"}},
      {"absolute stylesheet", "b{background:url(img/x.png)}", "http://cdn.test/css/a.css",
       {"http://cdn.test/css/img/x.png"}},
      {"root-relative stylesheet", "b{background:url('img/x.png')}", "/css/a.css",
       {"/css/img/x.png"}},
      {"root-relative value stands as it is", "b{background:url(/img/bg.gif)}", "css/a.css",
       {"/img/bg.gif"}},
      {"absolute values stand as they are",
       R"~(a{background:url("http://cdn.test/x.png")}b{background:url(HTTPS://cdn.test/y.png)})~"
       R"(c{background:url(//cdn.test/z.png)})",
       "css/a.css",
       {"http://cdn.test/x.png", "HTTPS://cdn.test/y.png", "//cdn.test/z.png"}},
      {"values that name nothing, judged before the folder",
       R"~(a{background:url(data:image/png;base64,AAAA)}b{filter:url("#f")})~", "css/a.css", {}},
      {"several blocks, in order",
       "a{background:url(a.gif)}\nb{color:red}\nc{background:url(c.gif)}", "s/x.css",
       {"s/a.gif", "s/c.gif"}},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    ScanRun run;
    TextList list;
    CollectStylesheetBackgrounds(row.stylesheet, row.reference, run.scan(), list);
    EXPECT_EQ(ListOf(list), row.expected);
  }
}

TEST(RecordReference, RecordsWhatTheRunHasNotSeen) {
  ScanRun run;
  TextList list;
  for (const char* value : {"css/ab.css", "b.css", "B.CSS", "IMG/X.gif", "img/x.GIF", "ssimg/x",
                            "", " \n", "#top", "JavaScript:go()", "about:blank", "blob:x", "mailto:a@b",
                            "data:,x", "DATA:x", "img/y.gif"}) {
    RecordReference(value, list, run.scan());
  }
  // b.css and B.CSS lie inside css/ab.css, ssimg/x across the border of two
  // recorded values; the rest name nothing to download.
  EXPECT_EQ(ListOf(list), (Refs{"css/ab.css", "IMG/X.gif", "img/y.gif"}));
  EXPECT_EQ(run.seenText(), Text("css/ab.cssIMG/X.gifimg/y.gif"));
}

TEST(Collectors, ShareOneRunsSeenText) {
  const char* page = R"(<html><head>
<link rel="stylesheet" href="css/site.css">
<script src="js/site.js"></script>
<style>.hero{background:url(images/logo.gif)}</style>
</head><body background="css/site.css">
<img src="images/logo.gif"><img src="images/other.gif">
<embed src="images/other.gif.swf">
</body></html>)";
  ScanRun run;
  TextList stylesheets, scripts, images, backgrounds, movies;
  CollectStylesheetLinks(page, run.scan(), stylesheets);
  CollectScriptSources(page, run.scan(), scripts);
  CollectImageSources(page, run.scan(), images);
  CollectPageBackgrounds(page, run.scan(), backgrounds);
  CollectFlashMovies(page, run.scan(), movies);

  EXPECT_EQ(ListOf(stylesheets), (Refs{"css/site.css"}));
  EXPECT_EQ(ListOf(scripts), (Refs{"js/site.js"}));
  EXPECT_EQ(ListOf(images), (Refs{"images/logo.gif", "images/other.gif"}));
  EXPECT_EQ(ListOf(backgrounds), Refs{});  // both seen before
  EXPECT_EQ(ListOf(movies), (Refs{"images/other.gif.swf"}));
}

TEST(Collectors, AnEmptyPageLeavesListAndSeenTextAlone) {
  ScanRun run;
  TextList list;
  RecordReference("seen.gif", list, run.scan());
  for (PageCollector collect : {CollectStylesheetLinks, CollectScriptSources, CollectImageSources,
                                CollectPageBackgrounds, CollectFlashMovies}) {
    collect("", run.scan(), list);
  }
  CollectStylesheetBackgrounds("", "css/a.css", run.scan(), list);
  EXPECT_EQ(ListOf(list), (Refs{"seen.gif"}));
  EXPECT_EQ(run.seenText(), Text("seen.gif"));
}

// A page in a sub-folder, from collection to the addresses and local names
// that the download passes use.
TEST(Collectors, PageInASubFolderResolvesAgainstItsFolder) {
  const char* page = R"(<html><head>
<link rel="stylesheet" href="http://shop.test/css/main.css">
<link rel="stylesheet" href="local.css">
<script src="../js/app.js"></script>
<style>#top{background:url(img/top.gif)}</style>
</head><body>
<img src="//cdn.test/pics/a.png">
</body></html>)";
  ScanRun run("http://shop.test", "http://shop.test/news/today.html");
  TextList stylesheets, scripts, images, backgrounds;
  CollectStylesheetLinks(page, run.scan(), stylesheets);
  CollectScriptSources(page, run.scan(), scripts);
  CollectImageSources(page, run.scan(), images);
  CollectPageBackgrounds(page, run.scan(), backgrounds);

  EXPECT_EQ(ListOf(stylesheets), (Refs{"/css/main.css", "local.css"}));
  EXPECT_EQ(ListOf(scripts), (Refs{"../js/app.js"}));
  EXPECT_EQ(ListOf(images), (Refs{"//cdn.test/pics/a.png"}));
  EXPECT_EQ(ListOf(backgrounds), (Refs{"img/top.gif"}));

  const PageBase base = PageBaseFor("http://shop.test", "http://shop.test/news/today.html");
  struct Expected {
    const char* reference;
    const char* address;
    const char* localName;
  };
  const Expected resolved[] = {
      {"/css/main.css", "http://shop.test/css/main.css", "cssmain.css"},
      {"local.css", "http://shop.test/news/local.css", "newslocal.css"},
      {"../js/app.js", "http://shop.test/js/app.js", "jsapp.js"},
      {"//cdn.test/pics/a.png", "http://cdn.test/pics/a.png", "picsa.png"},
      {"img/top.gif", "http://shop.test/news/img/top.gif", "imgtop.gif"},
  };
  for (const Expected& row : resolved) {
    SCOPED_TRACE(row.reference);
    const Text address = ResolveUrl(row.reference, base);
    EXPECT_EQ(address, Text(row.address));
    EXPECT_EQ(LocalName(address), Text(row.localName));
  }
}

}  // namespace
}  // namespace lumivex
