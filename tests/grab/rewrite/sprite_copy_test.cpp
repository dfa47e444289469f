/*
 * Tests InlinedSprite, which turns the text of a saved SVG file into a hidden block a page can
 * hold, or into nothing when it cannot. Each carried case compares the result with Block wrapped
 * around the expected <defs> content, so the root's own tag and attributes are not carried. The
 * tests fall into three groups. The first covers renaming of ids and same-document references with
 * the prefix. The second covers the removal of whatever could run, load or reach the page. The
 * third covers refusal of input that is not one well-formed UTF-8 SVG document within
 * kMaxInlinedSpriteBytes.
 */
#include "grab/rewrite/sprite_copy.h"

#include <gtest/gtest.h>

#include <string>

namespace lumivex {
namespace {

// The prefix as the rewrite gives it to the first sprite of a page; each id and reference inside
// gets it in front.
constexpr const char* kPrefix = "lumivex-sprite1-";

// aria-hidden, zero size and absolute position keep the block from showing or taking space in the
// page.
std::string Block(const std::string& inside) {
  return "<svg aria-hidden=\"true\" width=\"0\" height=\"0\" style=\"position:absolute\"><defs>" + inside +
         "</defs></svg>";
}

struct Case {
  const char* name;
  std::string sprite;
  const char* carried;  // inside the block's <defs>
};

// A case passes only when the sprite is read and the block matches exactly.
void ExpectCarried(const Case& row) {
  SCOPED_TRACE(row.name);
  const std::optional<std::string> block = InlinedSprite(row.sprite, kPrefix);
  ASSERT_TRUE(block.has_value());
  EXPECT_EQ(*block, Block(row.carried));
}

TEST(InlinedSprite, PrefixesEveryIdAndEveryReferenceInsideTheSprite) {
  // Prefixing reaches ids, href and xlink:href fragments, and url(#...) in attributes and style,
  // whether quoted, spaced or in any case. It also reaches each name of an id list such as
  // aria-labelledby, keeping its spacing. Text and attribute values are written out again:
  // character references kept, raw bytes past ASCII as references, CDATA escaped, newlines and
  // tabs in attributes as spaces.
  const Case cases[] = {
      {"ids, href and xlink:href; the root's own attributes stay behind",
       R"~(<svg xmlns="http://www.w3.org/2000/svg" id="root" viewBox="0 0 9 9">)~"
       R"~(<symbol id="home"><path d="M0 0h9"/></symbol><use href="#home"/><use xlink:href="#home" x="2"/></svg>)~",
       R"~(<symbol id="lumivex-sprite1-home"><path d="M0 0h9"/></symbol>)~"
       R"~(<use href="#lumivex-sprite1-home"/><use xlink:href="#lumivex-sprite1-home" x="2"/>)~"},
      {"url() in presentation attributes and style, quoted or not",
       R"~(<svg><rect fill="url(#g)" clip-path="url( '#c' )" style="stroke: URL(&quot;#s&quot;); fill: red"/></svg>)~",
       R"~(<rect fill="url(#lumivex-sprite1-g)" clip-path="url( '#lumivex-sprite1-c' )")~"
       R"~( style="stroke: URL(&quot;#lumivex-sprite1-s&quot;); fill: red"/>)~"},
      {"a gradient drawing from another by href",
       R"~(<svg><linearGradient id="b" href="#a" gradientTransform="rotate(90)"/></svg>)~",
       R"~(<linearGradient id="lumivex-sprite1-b" href="#lumivex-sprite1-a" gradientTransform="rotate(90)"/>)~"},
      {"ids that label", R"~(<svg><g aria-labelledby="t1  t2"><title id="t1">A</title></g></svg>)~",
       R"~(<g aria-labelledby="lumivex-sprite1-t1  lumivex-sprite1-t2"><title id="lumivex-sprite1-t1">A</title></g>)~"},
      {"declaration, comments, a document type, a byte-order mark",
       "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- made by hand -->\n"
       "<!DOCTYPE svg PUBLIC \"-//W3C//DTD SVG 1.1//EN\" \"http://www.w3.org/Graphics/SVG/1.1/DTD/svg11.dtd\">\n"
       "<svg><!-- <script> --><g id=\"a\"/></svg>\n",
       R"~(<g id="lumivex-sprite1-a"/>)~"},
      {"text: entities decoded and written again, past ASCII as references, CDATA read as text",
       "<svg><text>a &lt; b &amp;&#x4E2D;\xE6\x96\x87<![CDATA[<&>]]></text></svg>",
       "<text>a &lt; b &amp;&#x4E2D;&#x6587;&lt;&amp;&gt;</text>"},
      {"attribute values: white space as XML reads it, quotes escaped",
       "<svg><path id='a\"b' d=\"M0\n0\th1\"/></svg>", R"~(<path id="lumivex-sprite1-a&quot;b" d="M0 0 h1"/>)~"},
  };
  for (const Case& row : cases) ExpectCarried(row);
}

// What a sprite brings must not run, load anything, or reach beyond its own
// elements: nothing in a copy runs that the original did not run.
TEST(InlinedSprite, CarriesNothingThatRunsLoadsOrStylesThePage) {
  // Dropped elements go with their content: script, foreignObject, style, set, animate, a link,
  // metadata and HTML tags. Event attributes go in any case, and other attributes stay. References
  // leaving the sprite are removed from an element that itself stays; a data: picture stays on
  // <image> but not on <use>. Values loading from elsewhere or spelling url( with a CSS escape go,
  // as do namespace declarations and xml:base.
  const Case cases[] = {
      {"script, foreignObject, style, animations, links, metadata",
       R"~(<svg><script>alert(1)</script><foreignObject><div onclick="x()">t</div></foreignObject>)~"
       R"~(<style>body{display:none}</style><set attributeName="href" to="javascript:alert(1)"/>)~"
       R"~(<animate attributeName="href" values="javascript:alert(1)"/><a href="javascript:x()"><path/></a>)~"
       R"~(<metadata><script>y()</script></metadata><g id="kept"/></svg>)~",
       R"~(<g id="lumivex-sprite1-kept"/>)~"},
      {"HTML tags that would leave SVG in a page, and what they hold",
       R"~(<svg><p><img src="x" onerror="alert(1)"/></p><font color="red"><path/></font><div/><g/></svg>)~", "<g/>"},
      {"event attributes in any case", R"~(<svg><g onload="a()" ONCLICK="b()" onfocusin="c()" opacity="0.5"/></svg>)~",
       R"~(<g opacity="0.5"/>)~"},
      {"references out of the sprite: address, another file, a script address",
       R"~(<svg><use href="http://evil.test/x.svg#a"/><use xlink:href="other.svg#b"/>)~"
       R"~(<image href="javascript:alert(1)"/><image href="https://evil.test/p.png"/><pattern href="p.svg#x"/></svg>)~",
       "<use/><use/><image/><image/><pattern/>"},
      {"a picture written into the sprite stays",
       R"~(<svg><image href="data:image/png;base64,AAAA"/><use href="data:image/png;base64,AAAA"/></svg>)~",
       R"~(<image href="data:image/png;base64,AAAA"/><use/>)~"},
      {"values that would load from elsewhere, or spell url( with an escape",
       R"~(<svg><rect fill="url(https://evil.test/g.svg#g)" style="mask-image: image-set('https://evil.test/m.png' 1x)")~"
       R"~( stroke="u\72l(https://evil.test/)" filter="url(#ok)"/></svg>)~",
       R"~(<rect filter="url(#lumivex-sprite1-ok)"/>)~"},
      {"namespaces and bases", R"~(<svg><g xmlns="http://www.w3.org/1999/xhtml" xmlns:ev="e" xml:base="http://evil.test/" xml:space="preserve"/></svg>)~",
       R"~(<g xml:space="preserve"/>)~"},
      {"markup spelled as text stays text; text between shapes goes",
       R"~(<svg><g>alert(1)</g><text>&lt;/svg&gt;&lt;img src=x onerror=alert(1)&gt;</text></svg>)~",
       "<g></g><text>&lt;/svg&gt;&lt;img src=x onerror=alert(1)&gt;</text>"},
      {"title and desc carry their text alone, read as HTML in a page",
       R"~(<svg><title>T<image href="data:image/png;base64,AA"/><svg/></title><desc>D<g/></desc></svg>)~",
       "<title>T</title><desc>D</desc>"},
  };
  for (const Case& row : cases) ExpectCarried(row);
}

// A file this reader cannot take as a whole SVG document stays a link.
TEST(InlinedSprite, LeavesWhatItCannotReadWholeToTheLink) {
  // "<svg>" is 5 bytes and "</svg>" 6, so "<svg>" + under + "</svg>" is exactly
  // kMaxInlinedSpriteBytes, and one more space passes the cap.
  const std::string under(kMaxInlinedSpriteBytes - 11, ' ');
  const struct {
    const char* name;
    std::string sprite;
  } cases[] = {
      {"a picture", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16)},
      {"an HTML page", "<!DOCTYPE html><html><body><svg><symbol id=\"a\"/></svg></body></html>"},
      {"empty", ""},
      {"an element left open", R"~(<svg><symbol id="a"><path/></svg>)~"},
      {"an end tag of another element", R"~(<svg><g></symbol></svg>)~"},
      {"cut off in a tag", R"~(<svg><symbol id="a")~"},
      {"an attribute without quotes", R"~(<svg><g id=a/></svg>)~"},
      {"attributes run together", R"~(<svg><g id="a"x="1"/></svg>)~"},
      {"an entity a DTD would define", R"~(<!DOCTYPE svg [<!ENTITY e "x">]><svg><text>&e;</text></svg>)~"},
      {"an entity of HTML", R"~(<svg><text>&nbsp;</text></svg>)~"},
      {"a reference to no character", R"~(<svg><text>&#0;</text></svg>)~"},
      {"another encoding", R"~(<?xml version="1.0" encoding="ISO-8859-1"?><svg/>)~"},
      {"bytes that are no UTF-8", "<svg><text>\xC3(</text></svg>"},
      {"an overlong form", "<svg><text>\xC0\xBC</text></svg>"},
      {"a zero byte", std::string("<svg>\0</svg>", 12)},
      {"text after the root", "<svg/>alert(1)"},
      {"a second root", "<svg/><svg/>"},
      {"past the size cap", "<svg>" + under + " </svg>"},
  };
  // Each input fails for a single reason: not SVG, not well-formed, an entity from a DTD or HTML,
  // a reference to no character, an encoding other than UTF-8 or invalid UTF-8, a zero byte,
  // content after the root, or size.
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(InlinedSprite(row.sprite, kPrefix), std::nullopt);
  }
  // At exactly the cap the sprite is read; with only white space inside, its <defs> is empty.
  EXPECT_EQ(InlinedSprite("<svg>" + under + "</svg>", kPrefix), Block("")) << "a sprite of the cap's size";
}

}  // namespace
}  // namespace lumivex
