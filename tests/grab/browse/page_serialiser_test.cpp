// The page serialiser run in the browser on a page whose scripts changed it:
// what the rendered copy keeps of the document as it stands, and what it
// leaves out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "grab/browse/page_serialiser.h"
#include "grab/browse/page_visit.h"
#include "primitives/browser/browser_location.h"
#include "support/test_server.h"

namespace lumivex {
namespace {

using namespace std::chrono_literals;

// Each script step at the end changes the parsed document in a way that one entry of kCases
// checks. The meta tag declares windows-1252, and pushState moves the page's address to
// "/moved/here" without a load.
constexpr const char* kPage = R"page(<!DOCTYPE html>
<html><head><meta charset="windows-1252"><title>t</title>
<script>var secret = 'in a script';</script>
<style id="filled"></style>
<link rel="modulepreload" href="/chunk.js"><link rel="preload" as="script" href="/lazy.js">
<link rel="preload" as="image" href="/hero.png">
</head>
<body onload="window.loaded = 1">
<a href="javascript:alert(1)" onclick="go()">link</a>
<iframe src=" JavaScript:void(0)"></iframe>
<input id="t" value="old"><input type="checkbox" id="c" checked><input type="radio" id="r">
<input type="password" id="p">
<textarea id="ta">old</textarea>
<select id="s"><option>a</option><option>b</option></select>
<div id="host">light</div>
<canvas id="cv" width="40" height="20" class="pic"><p>fallback</p></canvas>
<svg viewBox="0 0 10 10"><script>var inSvg = 1;</script><a href="javascript:void(0)"><rect width="5" height="5"/></a></svg>
<script type="application/json">{"data": "block"}</script>
<p>a &amp; b &lt;c&gt;&nbsp;</p>
<img id="made">
<script>
const made = new Blob(['<svg xmlns="http://www.w3.org/2000/svg"/>'], {type: 'image/svg+xml'});
document.getElementById('made').src = URL.createObjectURL(made);
document.getElementById('filled').sheet.insertRule('p { color: red }');
document.getElementById('filled').sheet.insertRule('p::after { content: "</style><b>out</b>" }');
document.getElementById('t').value = 'new "value"';
document.getElementById('c').checked = false;
document.getElementById('r').checked = true;
document.getElementById('p').value = 'secret-pw';
document.getElementById('ta').value = '\nnew <text>';
document.getElementById('s').selectedIndex = 1;
const root = document.getElementById('host').attachShadow({mode: 'open'});
root.innerHTML = '<span>shadow</span><slot></slot>';
const sheet = new CSSStyleSheet();
sheet.replaceSync('span { color: blue }');
root.adoptedStyleSheets = [sheet];
const canvas = document.getElementById('cv').getContext('2d');
canvas.fillStyle = 'red';
canvas.fillRect(0, 0, 40, 20);
history.pushState(null, '', '/moved/here');
</script>
</body></html>)page";

// Text that must, or must not, appear anywhere in the serialised HTML for one named behaviour.
struct Kept {
  const char* name;
  std::vector<const char*> present;
  std::vector<const char*> absent;
};

// The textarea's value starts with a line break, and HTML parsing drops one leading line break
// after <textarea>, so the copy must write two. insertRule with no index inserts at position 0, so
// the rule inserted second, p::after, comes first. The "</style" inside it is written as
// "<\/style" so that the element does not end early.
const std::vector<Kept> kCases = {
    {"the doctype, and one UTF-8 declaration for the bytes handed over",
     {"<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>t</title>"},
     {"windows-1252"}},
    {"scripts are gone, data blocks and SVG's too", {}, {"<script", "in a script", "inSvg", "block"}},
    {"links that only fetch code ahead are gone, other preloads stay",
     {"<link rel=\"preload\" as=\"image\" href=\"/hero.png\">"}, {"chunk.js", "lazy.js"}},
    {"event handler attributes are gone", {"<body>"}, {"onload", "onclick", "go()"}},
    {"javascript: addresses are inert", {"<a href=\"#\">link</a>", "<iframe src=\"about:blank\">", "<a href=\"#\"><rect"},
     {"javascript:", "JavaScript:"}},
    {"an input's value as it stands", {"<input id=\"t\" value=\"new &quot;value&quot;\">"}, {"value=\"old\""}},
    {"checkedness as it stands", {"<input type=\"checkbox\" id=\"c\">", "<input type=\"radio\" id=\"r\" checked=\"\">"}, {}},
    {"a password is not written", {"<input type=\"password\" id=\"p\">"}, {"secret-pw"}},
    {"a textarea's text, its leading line break kept", {"<textarea id=\"ta\">\n\nnew &lt;text&gt;</textarea>"}, {}},
    {"the chosen option", {"<option>a</option><option selected=\"\">b</option>"}, {}},
    {"an open shadow root as a declarative one, with its adopted sheet",
     {"<div id=\"host\"><template shadowrootmode=\"open\"><style>span { color: blue; }</style>"
      "<span>shadow</span><slot></slot></template>light</div>"},
     {}},
    {"a canvas as an image of its pixels, with its attributes and size",
     {"<img id=\"cv\" width=\"40\" height=\"20\" class=\"pic\" src=\"data:image/png;base64,"}, {"<canvas", "fallback"}},
    {"a style filled through the style sheet API, a \"</style\" in it kept inside",
     {"<style id=\"filled\">p::after { content: \"<\\/style><b>out</b>\"; }\np { color: red; }</style>"},
     {"</style><b>out"}},
    {"text escaped as markup reads it back", {"<p>a &amp; b &lt;c&gt;&nbsp;</p>"}, {}},
    {"a picture made by code as the bytes it holds",
     {"<img id=\"made\" src=\"data:image/svg+xml;base64,PHN2ZyB4bWxucz0iaHR0cDovL3d3dy53My5vcmcvMjAwMC9zdmciLz4=\">"},
     {"blob:"}},
};

TEST(PageSerialiser, KeepsTheDocumentAsItStandsWithoutItsCode) {
  // Without a browser the test is skipped, not failed.
  if (!browser::FindBrowser().found()) GTEST_SKIP() << "no browser: " << browser::FindBrowser().error.message;
  test::TestServer server;
  server.Serve("/page.html", kPage);
  browser::BrowserError error;
  // Each step gets its own 30-second deadline, counted from when it starts.
  auto session = browser::BrowserSession::Launch({}, browser::Clock::now() + 30s, error);
  ASSERT_NE(session, nullptr) << error.message;
  PageObservation observation;
  // Scrolling is off, so the page is serialised as its own scripts left it.
  const PageVisit visit = VisitPage(*session, server.Url("/page.html"),
                                    {.page = {}, .deadline = browser::Clock::now() + 30s, .scroll = false}, observation);
  ASSERT_FALSE(visit.error.failed()) << visit.error.message;
  const SerialisedPage page = SerialisePage(*session, visit.page, browser::Clock::now() + 30s);
  ASSERT_FALSE(page.error.failed()) << page.error.message;

  // The serialised address is the one after pushState, not the address that was fetched.
  EXPECT_EQ(page.url, server.Url("/moved/here"));
  for (const Kept& c : kCases) {
    // Each substring is searched for across the whole document, and a failure prints the full HTML
    // with the case name.
    for (const char* part : c.present) EXPECT_NE(page.html.find(part), std::string::npos) << c.name << "\n" << page.html;
    for (const char* part : c.absent) EXPECT_EQ(page.html.find(part), std::string::npos) << c.name << "\n" << page.html;
  }
}

}  // namespace
}  // namespace lumivex
