#include "grab/rewrite/rewrite.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "grab/run/memory_controls.h"
#include "grab/names/address.h"
#include "grab/names/address_key.h"
#include "grab/rewrite/edits.h"
#include "grab/scan/document_base.h"
#include "support/scoped_env.h"

namespace lumivex {
namespace {

using test::ReadFileContents;
using test::ScopedHome;
using test::WriteFileContents;

// A run's record as the download passes leave it: `saved` maps addresses to
// local names in the data folder "indexdata/".
RunRecord RecordOf(const std::vector<std::pair<std::string, std::string>>& saved) {
  // Every entry gets the same data folder, so a saved address maps to the local value "indexdata/"
  // followed by its name. The AddressKey is what lookups match, and the cases below find an entry
  // from other spellings of its address.
  RunRecord record;
  for (const auto& [address, name] : saved) {
    record.RecordSaved(AddressKey(address), Text(address.c_str()), 0, "indexdata/", Text(name.c_str()));
  }
  return record;
}

SavedDocument PageAt(const std::string& path, const std::string& text) {
  SavedDocument page;
  page.path = Text(path.c_str());
  page.address = "http://shop.test/t1/index.html";
  page.base = PageBaseFor("http://shop.test", page.address);
  page.isPage = true;
  // The reference sites come from scanning the text as a page, so each case's single tag decides
  // what kind of site is tested.
  page.sites = CollectPageReferences(ScanPage(text), ScanContext{0});
  return page;
}

TEST(RewrittenValue, SavedBecomesLocalAnythingElseAbsolute) {
  const RunRecord record = RecordOf({{"http://shop.test/t1/img/a.gif", "imga.gif"},
                                     {"http://shop.test/fonts/x.svg", "fontsx.svg"}});
  struct Case {
    const char* name;
    const char* tag;
    const char* expected;  // nullptr: left as it is
  };
  const Case cases[] = {
      {"saved, relative", R"(<img src="img/a.gif">)", "indexdata/imga.gif"},
      {"saved, another spelling of it", R"(<img src="/t1/img/a.gif">)", "indexdata/imga.gif"},
      {"saved, host in capitals", R"(<img src="HTTP://SHOP.TEST/t1/img/a.gif">)", "indexdata/imga.gif"},
      {"the fragment stays on the link", R"~(<img src="../fonts/x.svg#icon">)~",
       "indexdata/fontsx.svg#icon"},
      {"not saved, relative", R"(<a href="other.html">)", "http://shop.test/t1/other.html"},
      {"not saved, root-relative", R"(<form action="/send">)", "http://shop.test/send"},
      {"not saved, scheme-relative", R"(<iframe src="//cdn.test/f.html">)", "http://cdn.test/f.html"},
      {"absolute stays", R"(<img src="https://cdn.test/b.gif">)", nullptr},
      {"other schemes stay", R"(<a href="tel:123">)", nullptr},
      {"script string naming a saved file", "<script>x='img/a.gif'</script>", "indexdata/imga.gif"},
      {"script string naming nothing saved", "<script>x='a/b.html'</script>", nullptr},
  };
  // Each tag must scan to exactly one site; the assertion stops a case that yields none or several
  // before sites[0] is read.
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    const SavedDocument page = PageAt("/nowhere/index.html", row.tag);
    ASSERT_EQ(page.sites.size(), 1u);
    // An empty optional means the text at the site stays as written: absolute addresses, other
    // schemes, and script strings that name nothing saved.
    const std::optional<std::string> value = RewrittenValue(page, page.sites[0], record);
    if (row.expected == nullptr) {
      EXPECT_FALSE(value.has_value()) << *value;
    } else {
      EXPECT_EQ(value.value_or("(unchanged)"), row.expected);
    }
  }
}

// What is written back reads as the same address in its place and keeps the
// page valid: "&" as "&amp;", quotes as the attribute's quoting needs, bytes
// beyond ASCII percent-encoded (so a UTF-8 local name is found from a page in
// any charset).
TEST(RewrittenValue, IsEscapedForItsPlace) {
  // The second address is stored percent-encoded while its local name is raw bytes. The third has
  // a query whose "&" the page spells as "&amp;".
  const RunRecord record = RecordOf({{"http://shop.test/t1/img/a.gif", "imga.gif"},
                                     {"http://shop.test/t1/%E5%9B%BE.gif", "\xE5\x9B\xBE.gif"},
                                     {"http://shop.test/t1/p.php?a=1&b=2", "t1p_a=1_b=2.php"}});
  struct Case {
    const char* name;
    const char* tag;
    const char* expected;
  };
  const Case cases[] = {
      {"not saved, a query with &amp;", R"(<a href="list.php?a=1&amp;b=2">)",
       "http://shop.test/t1/list.php?a=1&amp;b=2"},
      {"not saved, bare", R"(<a href=list.php?a=1&amp;b=2>)", "http://shop.test/t1/list.php?a=1&amp;b=2"},
      {"not saved, a quote in the query", R"(<a href='x.php?q=it&#39;s'>)", "http://shop.test/t1/x.php?q=it%27s"},
      {"saved, found by its decoded query", R"(<img src="p.php?a=1&amp;b=2">)", "indexdata/t1p_a=1_b=2.php"},
      {"saved under a name beyond ASCII", "<img src=\"\xE5\x9B\xBE.gif\">", "indexdata/%E5%9B%BE.gif"},
      {"a fragment beyond ASCII", R"(<img src="img/a.gif#&eacute;">)", "indexdata/imga.gif#%C3%A9"},
      {"css of a style attribute",
       R"~(<i style="background:url(&quot;c.png?a=1&amp;b=2&quot;)">)~", "http://shop.test/t1/c.png?a=1&amp;b=2"},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    const SavedDocument page = PageAt("/nowhere/index.html", row.tag);
    ASSERT_EQ(page.sites.size(), 1u);
    // value_or turns a missing value into a string that fails against the expected text instead of
    // throwing.
    EXPECT_EQ(RewrittenValue(page, page.sites[0], record).value_or("(unchanged)"), row.expected);
  }
}

// With <base href>, relative references resolve against it; in the copy the
// base loses its href (its target stays), so local links stay local.
TEST(RewriteLinks, FollowsTheBaseAndRemovesItsHref) {
  // The page lives in a temporary home, so RewriteLinks rewrites it in place with the data folder
  // beside it.
  ScopedHome home;
  const std::string path = home.path() + "/index.html";
  const std::string page =
      R"(<base target="_top" href="http://cdn.test/app/"><img src="a.gif"><a href="/doc.html">d</a>)";
  WriteFileContents(path, page);
  const RunRecord record = RecordOf({{"http://cdn.test/app/a.gif", "appa.gif"}});
  SavedDocument document = PageAt(path, page);
  document.base = DocumentBase(page, document.base);
  // Status messages from the rewrite gather in controls; later tests read them through StatusText.
  MemoryControls controls("", "");

  // The last argument is the size cap in bytes for the rewritten file; 1 << 20, one MiB, is far
  // above anything here.
  RewriteLinks(controls, document, page, record, 1 << 20);

  EXPECT_EQ(ReadFileContents(path),
            R"(<base target="_top"><img src="indexdata/appa.gif"><a href="http://cdn.test/doc.html">d</a>)");
}

TEST(RewriteLinks, ChangesOnlyRecordedSpansAndDropsIntegrityOfLocalTargets) {
  ScopedHome home;
  const std::string path = home.path() + "/index.html";
  // Only the two attribute references are sites. The same names in <pre> text, a comment and a <p>
  // must come through unchanged.
  const std::string original =
      R"(<link rel=stylesheet href="css/a.css" integrity="sha384-x" crossorigin>)"
      R"(<script src="https://cdn.test/j.js" integrity="sha384-y"></script>)"
      "<pre>css/a.css</pre><!-- css/a.css --><p>img/a.gif</p><img src=img/a.gif>\0tail";
  const std::string page(original.c_str(), original.size());
  WriteFileContents(path, page);
  const RunRecord record = RecordOf({{"http://shop.test/t1/css/a.css", "cssa.css"},
                                     {"http://shop.test/t1/img/a.gif", "imga.gif"}});
  MemoryControls controls("", "");

  RewriteLinks(controls, PageAt(path, page), page, record, 1 << 20);

  // The stylesheet link now pointing into the data folder loses integrity and crossorigin, since
  // local stylesheets are themselves rewritten (next test) and may no longer match the hash. The
  // external script keeps its integrity.
  EXPECT_EQ(ReadFileContents(path),
            R"(<link rel=stylesheet href="indexdata/cssa.css">)"
            R"(<script src="https://cdn.test/j.js" integrity="sha384-y"></script>)"
            "<pre>css/a.css</pre><!-- css/a.css --><p>img/a.gif</p><img src=indexdata/imga.gif>\0tail");
  // An empty status text means this rewrite raised no message, unlike the capped case below.
  EXPECT_EQ(controls.StatusText(), Text(""));
}

TEST(RewriteLinks, EachStylesheetFromItsOwnTextAndAddress) {
  ScopedHome home;
  const std::string data = home.path() + "/indexdata/";
  std::filesystem::create_directories(data);
  // Saved names include a query and a port. The data folder is created first because the
  // stylesheets are written into it.
  RunRecord record = RecordOf({{"http://shop.test/fonts/x.woff2?v=4", "fontsx_v=4.woff2"},
                               {"http://cdn.test:8080/img/x.png", "imgx.png"},
                               {"http://cdn.test:8080/css/img/y.png", "imgy.png"}});
  const std::vector<std::pair<std::string, std::string>> stylesheets = {
      {"http://shop.test/css/icons.css", "a{src:url('../fonts/x.woff2?v=4#iefix')}"},
      {"http://cdn.test:8080/css/a.css", "b{background:url(/img/x.png)}c{background:url(img/y.png)}"
                                         "d{background:url(gone.png)}"},
  };
  // Each stylesheet is written under indexdata/ with a base from its own address and its own
  // reference sites. RecordStylesheetSaved registers it, so RewriteLinks reaches it through the
  // record.
  for (std::size_t i = 0; i < stylesheets.size(); ++i) {
    SavedDocument stylesheet;
    stylesheet.path = Text((data + "s" + std::to_string(i) + ".css").c_str());
    stylesheet.address = Text(stylesheets[i].first.c_str());
    stylesheet.base = PageBaseFor(DeriveSiteRoot(stylesheet.address), stylesheet.address);
    stylesheet.sites = CollectStylesheetReferences(stylesheets[i].second, ScanContext{0});
    WriteFileContents(stylesheet.path.str(), stylesheets[i].second);
    record.RecordStylesheetSaved(stylesheet.address, stylesheet);
  }
  MemoryControls controls("", "");
  const std::string pagePath = home.path() + "/index.html";
  WriteFileContents(pagePath, "<p>");

  // The page has no references at all; rewriting it still reaches every stylesheet in the record.
  RewriteLinks(controls, PageAt(pagePath, "<p>"), "<p>", record, 1 << 20);

  EXPECT_EQ(ReadFileContents(data + "s0.css"), "a{src:url('fontsx_v=4.woff2#iefix')}");
  EXPECT_EQ(ReadFileContents(data + "s1.css"),
            "b{background:url(imgx.png)}c{background:url(imgy.png)}"
            "d{background:url(http://cdn.test:8080/css/gone.png)}");
}

// A rewrite that would grow a file past the cap leaves it as it was saved.
TEST(RewriteLinks, RefusesToGrowAFilePastTheCap) {
  ScopedHome home;
  const std::string path = home.path() + "/index.html";
  std::string page;
  for (int i = 0; i < 1000; ++i) page += "<a href=x>";
  WriteFileContents(path, page);
  MemoryControls controls("", "");

  // An empty record saves nothing, so every link would become absolute.
  RewriteLinks(controls, PageAt(path, page), page, RunRecord{}, page.size() + 100);

  // The file stays byte for byte as saved, and the status gets one line: the file's path, a space,
  // the message and CR LF.
  EXPECT_EQ(ReadFileContents(path), page);
  EXPECT_EQ(controls.StatusText().str(), path + " 链接未改写（改写后超过大小上限）\r\n");
}

// A <use> of a saved SVG sprite draws from the page itself: the sprite goes
// in once, before the first <use> of it, and each <use> names its element
// there. A framed document gets its own. What cannot be carried stays a link:
// a file that is no sprite, a <use> without an id, one inside an srcdoc, and
// an <image>, which draws from disk already.
TEST(RewriteLinks, CarriesTheSpritesThatUseElementsDrawFrom) {
  ScopedHome home;
  const std::string data = home.path() + "/indexdata/";
  std::filesystem::create_directories(data);
  // icons.svg has two symbols, the second using the first by id, so the copy must rename that
  // inner reference too.
  WriteFileContents(data + "imgicons.svg",
                    R"~(<svg xmlns="http://www.w3.org/2000/svg"><symbol id="home"><path d="M0 0h1"/></symbol>)~"
                    R"~(<symbol id="star"><use href="#home"/></symbol></svg>)~");
  // other.svg is a plain SVG with one identified <g>. broken.svg leaves its <g> open and cannot be
  // read whole.
  WriteFileContents(data + "imgother.svg", R"~(<svg><g id="a"/></svg>)~");
  WriteFileContents(data + "imgbroken.svg", R"~(<svg><g id="a"></svg>)~");
  RunRecord record = RecordOf({{"http://shop.test/t1/img/icons.svg", "imgicons.svg"},
                               {"http://shop.test/t1/img/other.svg", "imgother.svg"},
                               {"http://shop.test/t1/img/broken.svg", "imgbroken.svg"}});
  // The framed document sits one folder down, so "../img/icons.svg" reaches the same saved sprite.
  const std::string frame = R"~(<p><svg><use href="../img/icons.svg#star"/></svg>)~";
  SavedDocument framed;
  framed.path = Text((data + "frame.html").c_str());
  framed.address = "http://shop.test/t1/frames/frame.html";
  framed.base = PageBaseFor("http://shop.test", framed.address);
  WriteFileContents(framed.path.str(), frame);
  // Registering the framed document makes RewriteLinks rewrite its file as well as the page.
  record.RecordFramedDocumentSaved(framed);
  const std::string path = home.path() + "/index.html";
  const std::string page =
      R"~(<iframe srcdoc="<svg><use href=&quot;img/icons.svg#home&quot;/></svg>"></iframe>)~"
      R"~(<svg><use href="img/icons.svg#home"/></svg><svg><use xlink:href='img/icons.svg#star'/></svg>)~"
      R"~(<svg><use href="img/other.svg#a"/></svg><svg><use href="img/broken.svg#a"/></svg>)~"
      R"~(<svg><use href="img/icons.svg"/></svg><svg><image href="img/icons.svg#home"/></svg>)~";
  WriteFileContents(path, page);
  MemoryControls controls("", "");

  ASSERT_TRUE(RewriteLinks(controls, PageAt(path, page), page, record, 1 << 20));

  // block is the hidden, zero-sized wrapper each carried sprite opens with. The whole sprite goes
  // into its <defs>, not just the symbol used.
  const std::string block = R"~(<svg aria-hidden="true" width="0" height="0" style="position:absolute"><defs>)~";
  const std::string icons = block + R"~(<symbol id="lumivex-sprite1-home"><path d="M0 0h1"/></symbol>)~"
                                    R"~(<symbol id="lumivex-sprite1-star"><use href="#lumivex-sprite1-home"/></symbol>)~"
                                    "</defs></svg>";
  // In the srcdoc the reference only becomes a local link. icons.svg goes in once, just before the
  // first <use> of it, and the later #star use names it there. other.svg is carried as sprite2.
  // broken.svg, the <use> without an id and the <image> stay links into the data folder.
  EXPECT_EQ(ReadFileContents(path),
            R"~(<iframe srcdoc="<svg><use href=&quot;indexdata/imgicons.svg#home&quot;/></svg>"></iframe>)~"
            "<svg>" + icons + R"~(<use href="#lumivex-sprite1-home"/></svg>)~"
            R"~(<svg><use xlink:href='#lumivex-sprite1-star'/></svg>)~"
            "<svg>" + block + R"~(<g id="lumivex-sprite2-a"/></defs></svg><use href="#lumivex-sprite2-a"/></svg>)~"
            R"~(<svg><use href="indexdata/imgbroken.svg#a"/></svg>)~"
            R"~(<svg><use href="indexdata/imgicons.svg"/></svg><svg><image href="indexdata/imgicons.svg#home"/></svg>)~");
  // The framed document carries its own copy of icons.svg, ahead of its one <use>.
  EXPECT_EQ(ReadFileContents(framed.path.str()), "<p><svg>" + icons + R"~(<use href="#lumivex-sprite1-star"/></svg>)~");
  // Carrying a sprite leaves the saved file on disk as it was.
  EXPECT_EQ(ReadFileContents(data + "imgicons.svg").substr(0, 5), "<svg ") << "the sprite stays saved";
}

// Sprites that would take the page past the cap stay linked; its links are
// rewritten all the same.
TEST(RewriteLinks, LeavesSpritesLinkedThatWouldTakeThePagePastTheCap) {
  ScopedHome home;
  std::filesystem::create_directories(home.path() + "/indexdata");
  // The symbol holds over 400 bytes of path data, more than the cap of page size plus 100 leaves
  // room for.
  WriteFileContents(home.path() + "/indexdata/imgicons.svg",
                    "<svg><symbol id=\"home\"><path d=\"" + std::string(400, '0') + "\"/></symbol></svg>");
  const RunRecord record = RecordOf({{"http://shop.test/t1/img/icons.svg", "imgicons.svg"}});
  const std::string path = home.path() + "/index.html";
  const std::string page = R"~(<svg><use href="img/icons.svg#home"/></svg><a href="x.html">)~";
  WriteFileContents(path, page);
  MemoryControls controls("", "");

  ASSERT_TRUE(RewriteLinks(controls, PageAt(path, page), page, record, page.size() + 100));

  // The <use> points at the saved file instead. The <a> still becomes absolute, adding about 20
  // bytes, within the cap, and no status message is raised.
  EXPECT_EQ(ReadFileContents(path),
            R"~(<svg><use href="indexdata/imgicons.svg#home"/></svg><a href="http://shop.test/t1/x.html">)~");
  EXPECT_EQ(controls.StatusText(), Text(""));
}

// A page carries at most 8 MiB of sprites: the ones past that stay linked.
TEST(RewriteLinks, CarriesSpritesUpToTheirBoundInAll) {
  ScopedHome home;
  std::filesystem::create_directories(home.path() + "/indexdata");
  // Each sprite holds 1900 KiB of path data. Four take 7600 KiB, about 7.4 MiB; a fifth would
  // reach about 9.3 MiB, past the 8 MiB bound.
  const std::string shape = "<svg><path id=\"a\" d=\"" + std::string(1900 * 1024, '0') + "\"/></svg>";
  std::vector<std::pair<std::string, std::string>> saved;
  std::string page;
  for (int i = 1; i <= 5; ++i) {
    const std::string name = "imgs" + std::to_string(i) + ".svg";
    WriteFileContents(home.path() + "/indexdata/" + name, shape);
    saved.push_back({"http://shop.test/t1/img/s" + std::to_string(i) + ".svg", name});
    page += "<svg><use href=\"img/s" + std::to_string(i) + ".svg#a\"/></svg>";
  }
  const std::string path = home.path() + "/index.html";
  WriteFileContents(path, page);
  MemoryControls controls("", "");

  // A cap of 1 << 30 bytes leaves the sprite bound as the only limit.
  ASSERT_TRUE(RewriteLinks(controls, PageAt(path, page), page, RecordOf(saved), 1 << 30));

  const std::string copy = ReadFileContents(path);
  // Sprites are taken in page order: the fourth is inlined, the fifth stays a link, and no fifth
  // prefix appears.
  EXPECT_NE(copy.find(R"~(<use href="#lumivex-sprite4-a"/>)~"), std::string::npos);
  EXPECT_NE(copy.find(R"~(<use href="indexdata/imgs5.svg#a"/>)~"), std::string::npos);
  EXPECT_EQ(copy.find("lumivex-sprite5-"), std::string::npos);
}

TEST(WriteWithEdits, AppliesEditsInOrderAndDropsOverlaps) {
  ScopedHome home;
  const std::string path = home.path() + "/f.txt";
  const std::string original = "0123456789";
  // The edits are given out of order. Sorted by start, they replace [1,3) with "AAAA" and [6,8)
  // with "B" and delete [9,10). [2,4) overlaps the kept [1,3) and is dropped, giving
  // "0"+"AAAA"+"345"+"B"+"8".
  EXPECT_EQ(WriteWithEdits(Text(path.c_str()), original,
                           {{{6, 8}, "B"}, {{1, 3}, "AAAA"}, {{2, 4}, "lost"}, {{9, 10}, ""}}, 100),
            EditOutcome::Written);
  EXPECT_EQ(ReadFileContents(path), "0AAAA345B8");
  // Replacing "1" with "1" yields the original text and reports Unchanged. The read after the next
  // call shows the file was not rewritten.
  EXPECT_EQ(WriteWithEdits(Text(path.c_str()), original, {{{1, 2}, "1"}}, 100), EditOutcome::Unchanged);
  // One byte becomes eight, so 10 − 1 + 8 = 17 bytes would pass the cap of 12; nothing is written.
  EXPECT_EQ(WriteWithEdits(Text(path.c_str()), original, {{{0, 1}, "too long"}}, 12),
            EditOutcome::TooLarge);
  EXPECT_EQ(ReadFileContents(path), "0AAAA345B8");
  // A path whose folder does not exist cannot be written and reports Failed.
  EXPECT_EQ(WriteWithEdits(Text((home.path() + "/missing/f.txt").c_str()), original, {{{0, 1}, "x"}}, 100),
            EditOutcome::Failed);
}

}  // namespace
}  // namespace lumivex
