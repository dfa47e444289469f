/*
 * Tests the collectors that scan a page or stylesheet for addresses. Each address is recorded as a
 * ReferenceSite: the written address, the span of its raw value, the syntax to read it with, the
 * pass that handles it, and spans to drop or remove in the saved copy. A page is scanned once with
 * ScanPage, and the result goes with a ScanContext to one collector, which appends to a Sites
 * list. CollectPageReferences runs every collector in pass order. The Collect helper also reads
 * each span back, so a span that is too wide or too narrow fails the test.
 */
#include "grab/scan/collectors.h"
#include "grab/scan/value_reading.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace lumivex {
namespace {

using Refs = std::vector<std::string>;
using PageCollector = void (*)(const ScannedPage&, const ScanContext&, Sites&);

// The values one collector records, in order; every span must hold the value.
Refs Collect(PageCollector collect, const std::string& page) {
  // Each site's value span indexes into page, so In(page) recovers the raw text the collector saw.
  const ScannedPage scanned = ScanPage(page);
  Sites sites;
  collect(scanned, ScanContext{0}, sites);
  Refs refs;
  for (const ReferenceSite& site : sites) {
    // The span holds the value as written, with its character references or escapes. ReadValue
    // decodes it by the site's syntax, and the result must equal the written address.
    EXPECT_EQ(ReadValue(site.value.In(page), site.syntax, Charset::Utf8), site.written) << site.written;
    refs.push_back(site.written);
  }
  return refs;
}

// One row of a collector table: the name shown by the trace, the page text, and the written
// addresses expected, in order.
struct PageCase {
  const char* name;
  const char* page;
  Refs expected;
};

// Each row runs under a trace of its name, so a failing row is named in the output.
void ExpectCollects(PageCollector collect, const std::vector<PageCase>& cases) {
  for (const PageCase& row : cases) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(Collect(collect, row.page), row.expected);
  }
}

TEST(CollectStylesheetLinks, TakesStylesheetLinksThenImportsOfStyleBlocks) {
  // A link tag counts when rel holds the word stylesheet in any case, or when type is given alone.
  // The attribute must be exactly href. Tabs and line breaks are stripped from the value and the
  // spaces around it trimmed. Empty values, bare fragments and data: addresses name nothing and
  // are skipped, while repeated spellings are kept. Links come first, then the @import addresses
  // of <style> blocks, whatever their place in the page.
  ExpectCollects(
      CollectStylesheetLinks,
      {
          {"quoted, with type", R"(<link rel="stylesheet" type="text/css" href="css/a.css">)",
           {"css/a.css"}},
          {"all values bare", "<link rel=stylesheet type=text/css href=css/a.css>", {"css/a.css"}},
          {"type alone", R"(<link type="text/css" href="t.css">)", {"t.css"}},
          {"rel among other words, in capitals", "<LINK REL='alternate STYLESHEET' HREF=Site.css>",
           {"Site.css"}},
          {"an icon is no stylesheet", R"(<link rel="icon" href="favicon.ico">)", {}},
          {"data-href is not href", R"(<link rel=stylesheet data-href="x.css" href=a.css>)",
           {"a.css"}},
          {"line break after the tag name", "<link\nrel=stylesheet href=a.css>", {"a.css"}},
          {"tab and line breaks leave the value, spaces around it go",
           "<link rel=stylesheet href=\" css/\tm\nain.css \">", {"css/main.css"}},
          {"every spelling is kept: the download passes fetch each address once",
           R"(<link rel="stylesheet" href="a.css"><link rel="stylesheet" href="A.CSS">)"
           R"(<link rel="stylesheet" href="a.css">)",
           {"a.css", "A.CSS", "a.css"}},
          {"in a comment: not read", R"(<!-- <link rel="stylesheet" href="old.css"> -->)", {}},
          {"in a conditional comment: read",
           R"(<!--[if lt IE 9]><link rel="stylesheet" href="ie.css"><![endif]-->)", {"ie.css"}},
          {"a tag cut off by the end of the page", R"(<link rel="stylesheet" href="a.css")", {}},
          {"values that name nothing",
           R"(<link rel="stylesheet" href=""><link rel="stylesheet" href="#x">)"
           R"(<link rel="stylesheet" href="data:text/css,b{}">)",
           {}},
          {"imports of style blocks come after the links",
           R"(<style>@import "x.css"; @import url(y.css) screen; b{background:url(i.gif)}</style>)"
           R"(<link rel=stylesheet href=a.css>)",
           {"a.css", "x.css", "y.css"}},
      });
}

TEST(CollectScriptAndImageSources, TakeSrcValues) {
  // A src inside script text is not a tag, and a javascript: source names nothing to fetch.
  ExpectCollects(
      CollectScriptSources,
      {
          {"script with src", R"(<script type="text/javascript" src="js/a.js"></script>)",
           {"js/a.js"}},
          {"inline script", "<script>var a = '<script src=x.js>';</script>", {}},
          {"bare src, capitals", "<SCRIPT SRC=js/B.js></SCRIPT>", {"js/B.js"}},
          {"javascript: names nothing", R"~(<script src="javascript:void(0)"></script>)~", {}},
      });
  // Escaped markup in <pre> and markup inside <textarea> are not tags, and data: images stay
  // inline.
  ExpectCollects(
      CollectImageSources,
      {
          {"quoted", R"(<img src="images/a.gif" alt="">)", {"images/a.gif"}},
          {"bare with other attributes", "<img src=a.gif alt=x>", {"a.gif"}},
          {"data-src and src, in tag order", R"(<img data-src="x.gif" src="y.gif">)",
           {"x.gif", "y.gif"}},
          {"inline data image", R"(<img src="data:image/gif;base64,R0lGOD">)", {}},
          {"text that looks like a tag", "<pre>&lt;img src=a.gif&gt;</pre><textarea><img src=b.gif></textarea>",
           {}},
      });
}

// Inline SVG draws from other files with href (SVG 2) or xlink:href: a
// symbol of a sprite, a picture, a filter's picture. They load with the page,
// with the images, each fragment kept on its value; a fragment alone names
// nothing to fetch, and the other resources do not take them again.
TEST(CollectImageSources, TakesTheFilesInlineSvgDrawsFrom) {
  // The fragment-only #home names nothing, and the <a> inside the SVG is not a drawn file, so
  // neither is in the image list.
  const char* svg = R"(<svg xmlns:xlink="http://www.w3.org/1999/xlink"><use href="../assets/icons.svg#home"/>)"
                    R"(<use xlink:href='icons.svg#mail'></use><image href=i.png /><image xlink:href=j.png />)"
                    R"(<filter id="f"><feImage href="f.png"/></filter><use href="#home"/><a href="k.svg">k</a></svg>)";
  ExpectCollects(CollectImageSources, {{"use, image and feImage",
                                        svg,
                                        {"../assets/icons.svg#home", "icons.svg#mail", "i.png", "j.png", "f.png"}}});
  // The image pass has already taken these files, and the other-resources collector must not list
  // them again.
  ExpectCollects(CollectOtherResources, {{"not again among the others", svg, {}}});
}

// Lazy loaders keep a picture in an attribute until it is shown, on any
// element: those addresses are fetched with the images.
TEST(CollectImageSources, TakesLazyLoadingAttributesOfAnyElement) {
  // Lazy attributes count on any element, iframe and div included. srcset forms split into their
  // candidates. Background forms take a bare value or url() with any quoting, once character
  // references are decoded. Only the listed attribute names count, and values that read as flags
  // or prose, such as "true", "1" or a sentence, are dropped.
  ExpectCollects(
      CollectImageSources,
      {
          {"the address attributes",
           R"(<img src="blank.gif" data-src="a.jpg"><img data-original=b.jpg data-lazy-src='c.jpg'>)"
           R"(<img data-lazy="d.jpg"><iframe data-src="e.png"></iframe>)",
           {"blank.gif", "a.jpg", "b.jpg", "c.jpg", "d.jpg", "e.png"}},
          {"srcset attributes", R"(<img data-srcset="s1.jpg 1x, s2.jpg 2x" data-lazy-srcset="w.jpg 400w">)",
           {"s1.jpg", "s2.jpg", "w.jpg"}},
          {"backgrounds, bare or as url()",
           R"~(<div data-bg="bg.jpg"></div><section data-background="url(&quot;h.jpg&quot;)"></section>)~"
           R"~(<div data-background-image="url('i.jpg')"></div>)~",
           {"bg.jpg", "h.jpg", "i.jpg"}},
          {"character references decoded", R"(<div data-src="pic.php?id=1&amp;s=2"></div>)",
           {"pic.php?id=1&s=2"}},
          {"other data attributes are no addresses", R"(<img data-id="x.jpg" data-srcs="y.jpg">)", {}},
          {"flags in the same names are no addresses",
           R"(<img data-lazy="true" data-src="1"><div data-original="An old photo. Taken in 1990"></div>)", {}},
      });
}

// Attribute values are read with their character references decoded.
TEST(Collectors, ReadAttributeValuesWithCharacterReferencesDecoded) {
  // Sites come in pass order, not page order: the <style> url() comes before the img srcset, which
  // belongs to the other resources. Attributes decode &amp; to &, and &copy with no semicolon
  // stays as written. A <style> block decodes no character references, so s.png?a&amp;b keeps its
  // &amp;.
  const std::string page =
      R"(<link rel="stylesheet" href="style.php?theme=blue&amp;v=2"><script src='a.js?x=1&#38;y=2'></script>)"
      R"(<img srcset="i.php?w=1&amp;h=2 1x"><a href=list.php?a=1&amp;b=2&copy=3>x</a>)"
      R"(<style>b{background:url(s.png?a&amp;b)}</style>)";
  Refs written;
  for (const ReferenceSite& site : CollectPageReferences(ScanPage(page), ScanContext{0})) {
    written.push_back(site.written);
  }
  EXPECT_EQ(written, (Refs{"style.php?theme=blue&v=2", "a.js?x=1&y=2", "s.png?a&amp;b", "i.php?w=1&h=2",
                           "list.php?a=1&b=2&copy=3"}));
}

// The href of <base> is recorded to be removed from the copy, its target
// kept; so is one that names nothing a browser uses as a base.
TEST(CollectPageLinks, RecordsTheBaseHrefToRemoveInTheCopy) {
  // Every base href is recorded, whatever it names. Each removeInCopy span starts at the space
  // before href, so cutting it leaves the tag whole and its target in place.
  const std::string page = R"(<base target="_top" href="https://cdn.test/app/"><base href="/other/">)"
                           R"(<base href='javascript:void(0)'><base href=data:,x><base href="">)";
  Sites sites;
  CollectPageLinks(ScanPage(page), ScanContext{0}, sites);
  ASSERT_EQ(sites.size(), 5u);
  EXPECT_EQ(sites[0].written, "https://cdn.test/app/");
  ASSERT_TRUE(sites[0].removeInCopy.has_value());
  EXPECT_EQ(sites[0].removeInCopy->In(page), R"( href="https://cdn.test/app/")");
  EXPECT_EQ(sites[1].removeInCopy->In(page), R"( href="/other/")");
  EXPECT_EQ(sites[2].removeInCopy->In(page), R"( href='javascript:void(0)')");
  EXPECT_EQ(sites[3].removeInCopy->In(page), R"( href=data:,x)");
  EXPECT_EQ(sites[4].removeInCopy->In(page), R"( href="")");
}

TEST(CollectFlashMovies, TakesSrcAndTheMovieParamOfTagsNamingASwf) {
  // In param tags only name=movie or name=src gives an address, and the flashvars value is not
  // read even though it holds .swf. An object's param and its inner embed give two sites for one
  // movie.
  ExpectCollects(
      CollectFlashMovies,
      {
          {"embed src", R"(<embed src="a.swf" width="10">)", {"a.swf"}},
          {"param movie and embed src",
           R"(<object><param name="movie" value="m.swf"><embed src="m.swf"></object>)",
           {"m.swf", "m.swf"}},
          {"bare param value", "<param name=movie value=flash/b.swf>", {"flash/b.swf"}},
          {"flashvars is no address",
           R"(<param name="flashvars" value="file=a.swf&x=1"><param name=src value=c.swf>)", {"c.swf"}},
          {".swf in the text of an element", R"(<p>see movie.swf</p>)", {}},
          {"single quotes and capitals", "<EMBED SRC='Big.SWF'>", {"Big.SWF"}},
      });
}

TEST(CollectPageBackgrounds, TakesUrlsOfStyleBlocksStyleAttributesAndBackgrounds) {
  // CSS comments and quoted strings are skipped, @import is left to the stylesheet pass, and
  // braces in script are not read as CSS.
  ExpectCollects(
      CollectPageBackgrounds,
      {
          {"bare url(", "<style>body{background:url(images/bg.gif)}</style>", {"images/bg.gif"}},
          {"quotes and spaces", R"~(<style>b{background: url( 's.gif' ) ,URL("d.gif")}</style>)~",
           {"s.gif", "d.gif"}},
          {"every url( of a block",
           R"~(<style>b{x:url("q.gif");y:url(bare.gif)}</style>)~", {"q.gif", "bare.gif"}},
          {"comments and strings in CSS are not urls",
           R"~(<style>/* url(c.gif) */ b{content:"url(s.gif)"}</style>)~", {}},
          {"imports belong to the stylesheet pass", "<style>@import url(a.css);</style>", {}},
          {"script braces are not CSS", "<script>function f(){ s.src = url('js.gif'); }</script>", {}},
          {"style attribute", R"~(<div style="background:url(c.gif)">x</div>)~", {"c.gif"}},
          {"style attribute read with its character references decoded",
           R"~(<i style="background:url(&quot;q.gif&quot;);b:url(&#39;n.gif&#x27;)">)~", {"q.gif", "n.gif"}},
          {"background attributes, quoted and bare",
           R"(<body background="images/body.gif"><table><td background=images/td.gif>)",
           {"images/body.gif", "images/td.gif"}},
          {"inline data image", "<style>b{background:url(data:image/png;base64,AAAA)}</style>", {}},
      });
}

TEST(CollectOtherResources, TakesIconsMediaSrcsetAndEmbeddedObjects) {
  // Icons, manifest, preload and modulepreload count, but canonical does not. A srcset candidate's
  // address runs to the next white space, so the comma in d,e.png does not split it. An input's
  // src counts only for type=image.
  ExpectCollects(
      CollectOtherResources,
      {
          {"icons, manifest and preloads",
           R"(<link rel="shortcut icon" href="f.ico"><link rel=apple-touch-icon href=t.png>)"
           R"(<link rel="mask-icon" href="m.svg"><link rel=manifest href=site.webmanifest>)"
           R"(<link rel=preload as=font href=x.woff2><link rel=modulepreload href=app.mjs>)"
           R"(<link rel=canonical href=page.html>)",
           {"f.ico", "t.png", "m.svg", "site.webmanifest", "x.woff2", "app.mjs"}},
          {"srcset candidates of img and source",
           R"(<picture><source srcset="a.webp 1x,b.webp 2x"><img srcset=" c.png 100w , d,e.png 2x"></picture>)",
           {"a.webp", "b.webp", "c.png", "d,e.png"}},
          {"media", R"(<video src=v.mp4 poster=p.png><source src=v.webm><track src=t.vtt></video><audio src=a.ogg>)",
           {"v.mp4", "p.png", "v.webm", "t.vtt", "a.ogg"}},
          {"image input, object, embed",
           R"(<input type=image src=go.png><input type=text src=no.png><object data=o.svg></object>)"
           R"(<embed src=e.pdf>)",
           {"go.png", "o.svg", "e.pdf"}},
      });
}

TEST(CollectPageLinks, TakesFollowedAddressesAndAddressLikeScriptStrings) {
  // 'c/d.js' sits in a line comment and 'e.js' in a block comment, so neither is taken; a template
  // literal is read like any other string.
  const std::string page =
      R"(<a href="other.html">o</a><a href=#top>t</a><form action="/send"></form>)"
      R"(<iframe src="frame.html"></iframe><link rel=canonical href="/c.html">)"
      "<script>var a = 'img/x.png', b = \"two words.x\"; // 'c/d.js'\n"
      "/* 'e.js' */ var c = `f/g.js`;</script>";
  const ScannedPage scanned = ScanPage(page);
  Sites sites;
  CollectPageLinks(scanned, ScanContext{0}, sites);
  Refs links, strings;
  // inScript splits the script-string guesses from real links. Among the strings only img/x.png
  // carries Pass::Others, shown by the " (fetched)" mark.
  for (const ReferenceSite& site : sites) {
    (site.inScript ? strings : links).push_back(site.written + (site.pass == Pass::Others ? " (fetched)" : ""));
  }
  // #top names nothing and is skipped. The canonical link is kept here as a link to follow.
  EXPECT_EQ(links, (Refs{"other.html", "/send", "frame.html", "/c.html"}));
  // "two words.x" holds the one piece "words.x" that may be an address.
  EXPECT_EQ(strings, (Refs{"img/x.png (fetched)", "words.x", "f/g.js"}));
}

// A string of script text is cut at commas and white space: each piece that
// looks like a path is a guess of its own.
TEST(CollectPageLinks, CutsScriptStringsIntoTheAddressesTheyList) {
  // Pieces are cut at commas and white space and kept only when they look like a path. In these
  // rows, Arial and sans-serif, which have no dot or slash, are dropped, and so is a piece holding
  // a backslash.
  const std::vector<PageCase> cases = {
      {"comma-joined font files", "<script>f('fonts/a.woff2,fonts/a.woff')</script>",
       {"fonts/a.woff2", "fonts/a.woff"}},
      {"commas and spaces", "<script>x = \"a.png, b.png  c.png\"</script>", {"a.png", "b.png", "c.png"}},
      {"font names are no paths", "<script>x = 'Arial, sans-serif'</script>", {}},
      {"one address", "<script>x = `img/one.gif`</script>", {"img/one.gif"}},
      {"a backslash is no path", "<script>x = 'a\\\\b.png'</script>", {}},
  };
  for (const PageCase& row : cases) {
    SCOPED_TRACE(row.name);
    Sites sites;
    CollectPageLinks(ScanPage(row.page), ScanContext{0}, sites);
    Refs strings;
    for (const ReferenceSite& site : sites) strings.push_back(site.written);
    EXPECT_EQ(strings, row.expected);
  }
}

// A tag whose target is saved locally loses integrity and crossorigin.
TEST(Collectors, NoteIntegrityAndCrossoriginOfLinksAndScripts) {
  const std::string page =
      R"(<link rel=stylesheet href=a.css integrity="sha384-x" crossorigin><script src=b.js crossorigin=anonymous></script>)";
  // Each dropWhenLocal span starts at the space before the attribute and covers a bare attribute
  // too, so cutting it leaves the tag whole.
  const Sites sites = CollectPageReferences(ScanPage(page), ScanContext{0});
  ASSERT_EQ(sites.size(), 2u);
  ASSERT_EQ(sites[0].dropWhenLocal.size(), 2u);
  EXPECT_EQ(sites[0].dropWhenLocal[0].In(page), R"( integrity="sha384-x")");
  EXPECT_EQ(sites[0].dropWhenLocal[1].In(page), " crossorigin");
  ASSERT_EQ(sites[1].dropWhenLocal.size(), 1u);
  EXPECT_EQ(sites[1].dropWhenLocal[0].In(page), " crossorigin=anonymous");
}

TEST(CollectPageReferences, ListsThePassesInOrder) {
  const std::string page = R"(<html><head>
<link rel="stylesheet" href="css/site.css"><script src="js/site.js"></script>
<style>.hero{background:url(images/logo.gif)}</style>
</head><body background="css/site.css"><img src="images/logo.gif">
<embed src="m.swf"><link rel=icon href=i.ico><a href=x.html>x</a></body></html>)";
  // Passes run stylesheets, scripts, images, page backgrounds, movies, others, link only, and each
  // collector keeps page order. An address gets one site per place it is used. site.css is both a
  // stylesheet and a body background. logo.gif is both an image and a style background. m.swf is
  // both a movie and an embed src taken by the other resources.
  Refs written;
  std::vector<Pass> passes;
  for (const ReferenceSite& site : CollectPageReferences(ScanPage(page), ScanContext{0})) {
    written.push_back(site.written);
    passes.push_back(site.pass);
  }
  EXPECT_EQ(written, (Refs{"css/site.css", "js/site.js", "images/logo.gif", "images/logo.gif",
                           "css/site.css", "m.swf", "m.swf", "i.ico", "x.html"}));
  EXPECT_EQ(passes, (std::vector<Pass>{Pass::Stylesheets, Pass::Scripts, Pass::Images,
                                       Pass::PageBackgrounds, Pass::PageBackgrounds, Pass::Movies,
                                       Pass::Others, Pass::Others, Pass::LinkOnly}));
}

// Every candidate of image-set() (url() or a bare string), every url() of a
// @font-face src list, and @import with layer(), supports() or media, alike
// in stylesheets, <style> blocks and style attributes.
TEST(CollectStylesheetReferences, TakesImageSetCandidatesFontSourcesAndImportsWithConditions) {
  struct CssCase {
    const char* name;
    const char* css;
    Refs expected;  // imports marked "@"
  };
  // image-set() candidates may be url() or bare strings, but type() values and strings after the
  // image-set are not addresses. In @font-face only url() counts, not local(). Conditions after an
  // @import address are ignored.
  const std::vector<CssCase> cases = {
      {"image-set with bare strings",
       R"~(a{background-image:image-set("a.png" 1x, 'a-2x.png' 2x)})~", {"a.png", "a-2x.png"}},
      {"-webkit-image-set with url() and strings",
       R"~(a{background:-webkit-image-set(url(b.png) 1x,"b2.png" 2x)})~", {"b.png", "b2.png"}},
      {"the type() of a candidate is no address",
       R"~(a{background:image-set("c.avif" type("image/avif"), "c.jpg" type('image/jpeg'))})~", {"c.avif", "c.jpg"}},
      {"strings after the image-set are no addresses", R"~(a{background:image-set("d.png" 1x);content:"e.png"})~",
       {"d.png"}},
      {"font-face src list",
       R"~(@font-face{src:local("X"),url(f.woff2) format("woff2"),url('f.woff') format('woff')})~",
       {"f.woff2", "f.woff"}},
      {"imports with layer, supports and media",
       R"~(@import url(l.css) layer(base);@import "s.css" supports(display:grid) screen;)~"
       R"~(@import url('m.css') layer print and (min-width:40em);)~",
       {"@l.css", "@s.css", "@m.css"}},
  };
  for (const CssCase& row : cases) {
    SCOPED_TRACE(row.name);
    Refs written;
    for (const ReferenceSite& site : CollectStylesheetReferences(row.css, ScanContext{0})) {
      written.push_back((site.import ? "@" : "") + site.written);
    }
    EXPECT_EQ(written, row.expected);
  }
  // The same rules hold in a <style> block, and in a style attribute once &quot; is decoded.
  ExpectCollects(CollectPageBackgrounds,
                 {
                     {"in a <style> block", R"~(<style>a{background:image-set("g.png" 1x)}</style>)~", {"g.png"}},
                     {"in a style attribute",
                      R"~(<a style="background:image-set(&quot;h.png&quot; 1x, 'h2.png' 2x)">)~", {"h.png", "h2.png"}},
                 });
}

// An address in CSS may be written with escapes: the scan takes the whole
// value (an escaped bracket, quote or space does not end it) and reads it
// decoded, in stylesheets, <style> blocks and style attributes alike.
TEST(CollectStylesheetReferences, ReadsEscapedAddressesWhole) {
  struct CssCase {
    const char* name;
    const char* css;
    Refs expected;  // imports marked "@"
  };
  // A CSS hex escape takes up to six hex digits and one following space, so "\31 .png" gives
  // "1.png". A code point beyond ASCII comes out as its UTF-8 bytes. An escaped bracket, quote or
  // space stays part of the address, and a backslash before a line break inside a string joins the
  // lines.
  const std::vector<CssCase> cases = {
      {"a hex escape and its space", R"~(a{background:url(\31 .png)})~", {"1.png"}},
      {"hex escapes beyond ASCII", R"~(a{background:url(\e9 t\e9 .png)})~", {"\xC3\xA9t\xC3\xA9.png"}},
      {"an escaped quote in a string", R"~(a{background:url("a\"b.png")})~", {"a\"b.png"}},
      {"an escaped space in a bare url()", R"~(a{background:url(im\ age.png)})~", {"im age.png"}},
      {"an escaped bracket in a bare url()", R"~(a{background:url(paren\).png)}b{background:url(next.png)})~",
       {"paren).png", "next.png"}},
      {"an escape in an @import string", R"~(@import "theme\2d dark.css";)~", {"@theme-dark.css"}},
      {"an escape in an image-set() string", R"~(a{background:image-set("se\74 -1x.png" 1x)})~", {"set-1x.png"}},
      {"an escaped line break inside a string", "a{background:url(\"lo\\\nng.png\")}", {"long.png"}},
      {"an escaped quote inside another string ends nothing",
       R"~(a{content:"\"url(no.png)"}b{background:url(b.png)})~", {"b.png"}},
  };
  for (const CssCase& row : cases) {
    SCOPED_TRACE(row.name);
    Refs written;
    for (const ReferenceSite& site : CollectStylesheetReferences(row.css, ScanContext{0})) {
      // The span must cover the whole escaped value, so decoding it gives exactly the written
      // address.
      EXPECT_EQ(ReadValue(site.value.In(row.css), site.syntax, Charset::Utf8), site.written);
      written.push_back((site.import ? "@" : "") + site.written);
    }
    EXPECT_EQ(written, row.expected);
  }
  // In a style attribute, character references are decoded before CSS escapes: &quot; becomes a
  // quote, then \31 gives 1.
  ExpectCollects(CollectPageBackgrounds,
                 {
                     {"in a <style> block", R"~(<style>a{background:url(paren\).png)}</style>)~", {"paren).png"}},
                     {"in a style attribute", R"~(<a style="background:url(&quot;\31 .png&quot;)">)~", {"1.png"}},
                 });
  ExpectCollects(CollectStylesheetLinks,
                 {{"an import of a <style> block", R"~(<style>@import 'theme\2d dark.css';</style>)~",
                   {"theme-dark.css"}}});
}

TEST(CollectStylesheetReferences, TakesUrlsAndImportsInOrder) {
  // Query strings and fragments stay on the written address. The url() in a comment and the
  // fragment-only url(#f) give no site. Only the two @import sites are marked as imports.
  const std::string css =
      "@import 'base.css';\n@import url(\"print.css\") print;\n"
      "@font-face{src:url(../fonts/x.woff2?v=4.6.3) format('woff2'),url('../fonts/x.woff#iefix')}\n"
      "a{background:URL( img/a.png )} /* url(no.png) */ b{filter:url(#f)}";
  Refs written;
  std::vector<bool> imports;
  for (const ReferenceSite& site : CollectStylesheetReferences(css, ScanContext{0})) {
    EXPECT_EQ(ReadValue(site.value.In(css), site.syntax, Charset::Utf8), site.written);
    written.push_back(site.written);
    imports.push_back(site.import);
  }
  EXPECT_EQ(written, (Refs{"base.css", "print.css", "../fonts/x.woff2?v=4.6.3",
                           "../fonts/x.woff#iefix", "img/a.png"}));
  EXPECT_EQ(imports, (std::vector<bool>{true, true, false, false, false}));
}

}  // namespace
}  // namespace lumivex
