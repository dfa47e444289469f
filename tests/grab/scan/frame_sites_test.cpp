/*
 * Checks how CollectPageReferences classifies frame and iframe sources and how it reads references
 * written inside srcdoc attributes, nested or not. SeenSites scans a page and collects its sites,
 * then reduces each site to the fields compared here. Every test compares whole vectors, so the
 * number, content and order of sites all count. The raw page text can differ from the written
 * value where entities are still encoded, as with &amp; inside an srcdoc.
 */
#include "grab/scan/frame_sites.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lumivex {
namespace {

// One site as the test reads it: its value as used, its pass, its srcdoc
// levels and the raw text its span covers in the page.
struct SeenSite {
  std::string written;
  Pass pass;
  int srcdocLevels;
  std::string raw;
  // The defaulted equality lets EXPECT_EQ compare whole vectors of SeenSite.
  bool operator==(const SeenSite&) const = default;
};

// gtest finds this PrintTo by argument-dependent lookup and uses it to print mismatched sites. The
// pass is printed as its underlying integer.
void PrintTo(const SeenSite& site, std::ostream* out) {
  *out << "{" << site.written << ", pass " << static_cast<int>(site.pass) << ", levels " << site.srcdocLevels
       << ", raw " << site.raw << "}";
}

std::vector<SeenSite> SeenSites(const std::string& page) {
  std::vector<SeenSite> seen;
  for (const ReferenceSite& site : CollectPageReferences(ScanPage(page), ScanContext{0})) {
    // The span indexes the original page even for sites inside an srcdoc, so In(page) returns the
    // still-encoded bytes, not the decoded value.
    seen.push_back({site.written, site.pass, site.srcdocLevels, std::string(site.value.In(page))});
  }
  return seen;
}

struct FrameCase {
  std::string name;
  std::string page;
  std::vector<SeenSite> sites;
};

// Frame and iframe sources become Pass::Frames. The exception is a source whose name before ? or #
// ends in a picture, PDF or text extension, in any case, which goes to Pass::Others; a trailing
// slash, as in img.png/, keeps it a frame. Any srcdoc, even an empty one, turns the src into a
// plain LinkOnly site. Each srcdoc level adds one to srcdocLevels, and a fourth level is not read,
// so 4.png never appears.
TEST(RecordFrameSites, FramesAreDocumentsAndSrcdocIsReadInsideItsAttribute) {
  const std::vector<FrameCase> cases = {
      {"frame and iframe sources are framed documents",
       R"(<frameset><frame src="a.asp?x=1"></frameset><iframe src=b.html></iframe><a href=c.html>)",
       {{"a.asp?x=1", Pass::Frames, 0, "a.asp?x=1"},
        {"b.html", Pass::Frames, 0, "b.html"},
        {"c.html", Pass::LinkOnly, 0, "c.html"}}},
      {"a picture, a PDF or a text file in a frame is a resource that keeps its name",
       R"(<iframe src="img/a.PNG?v=1"></iframe><iframe src=doc.pdf#page=2></iframe><frame src=notes.txt>)"
       R"(<iframe src="img.png/"></iframe>)",
       {{"img/a.PNG?v=1", Pass::Others, 0, "img/a.PNG?v=1"},
        {"doc.pdf#page=2", Pass::Others, 0, "doc.pdf#page=2"},
        {"notes.txt", Pass::Others, 0, "notes.txt"},
        {"img.png/", Pass::Frames, 0, "img.png/"}}},
      {"an srcdoc takes the place of the src, which stays a link",
       R"(<iframe src="never.html" srcdoc="<img src=&quot;p.png&quot;>"></iframe>)",
       {{"never.html", Pass::LinkOnly, 0, "never.html"}, {"p.png", Pass::Images, 1, "p.png"}}},
      {"an empty srcdoc still takes the place of the src",
       R"(<iframe srcdoc src="never.html"></iframe>)", {{"never.html", Pass::LinkOnly, 0, "never.html"}}},
      {"references inside a value stand at their raw place",
       R"(<iframe srcdoc='<a href="x?a=1&amp;b=2">x</a><style>b{background:url(&quot;t.png&quot;)}</style>'>)",
       {{"t.png", Pass::PageBackgrounds, 1, "t.png"}, {"x?a=1&b=2", Pass::LinkOnly, 1, "x?a=1&amp;b=2"}}},
      {"a frame inside an srcdoc is a framed document of the page",
       R"(<iframe srcdoc="<iframe src=&quot;f.html&quot;></iframe>"></iframe>)",
       {{"f.html", Pass::Frames, 1, "f.html"}}},
      {"srcdoc inside srcdoc counts its levels",
       R"(<iframe srcdoc="<iframe srcdoc='<img src=&amp;quot;q.png&amp;quot;>'></iframe>"></iframe>)",
       {{"q.png", Pass::Images, 2, "q.png"}}},
      {"srcdoc is read three levels deep, no deeper",
       "<iframe srcdoc=\"<iframe srcdoc=&quot;<iframe srcdoc=&amp;quot;<img src=3.png><iframe srcdoc=&amp;amp;quot;<img src=4.png>&amp;amp;quot;>&amp;quot;>&quot;>\">",
       {{"3.png", Pass::Images, 3, "3.png"}}},
  };
  for (const FrameCase& row : cases) {
    EXPECT_EQ(SeenSites(row.page), row.sites) << row.name;
  }
}

// An srcdoc's own first <base href>, itself read against the page's base,
// is what its references resolve against: each is written so that it
// resolves against the page's base to the address the browser loads. A base
// that names no web address is ignored, as browsers ignore it. The <base>
// itself only goes from the copy.
TEST(RecordFrameSites, SrcdocReferencesFollowTheSrcdocsOwnBase) {
  // Worked case: with base sub/x.html, p.png is written as sub/p.png and ?q=1 as sub/x.html?q=1.
  // Root-relative, scheme-relative and absolute values stay as written, except that a
  // root-relative value against a base of another origin takes that origin. Each <base href> is
  // also recorded as its own LinkOnly site at its srcdoc's level. A nested srcdoc's base b/, read
  // against the outer a/, turns q.png into a/b/q.png.
  const std::vector<FrameCase> cases = {
      {"a relative base",
       R"(<iframe srcdoc="<base href=&quot;sub/x.html&quot;><img src=&quot;p.png&quot;><img src=/r.png>)"
       R"(<img src=?q=1><img src=//cdn.test/c.png><a href=http://x.test/y>">)",
       {{"sub/p.png", Pass::Images, 1, "p.png"},
        {"/r.png", Pass::Images, 1, "/r.png"},
        {"sub/x.html?q=1", Pass::Images, 1, "?q=1"},
        {"//cdn.test/c.png", Pass::Images, 1, "//cdn.test/c.png"},
        {"sub/x.html", Pass::LinkOnly, 1, "sub/x.html"},
        {"http://x.test/y", Pass::LinkOnly, 1, "http://x.test/y"}}},
      {"a base of another origin",
       R"(<iframe srcdoc="<base href='https://cdn.test/v2/'><img src=p.png><img src=/r.png>"></iframe>)",
       {{"https://cdn.test/v2/p.png", Pass::Images, 1, "p.png"},
        {"https://cdn.test/r.png", Pass::Images, 1, "/r.png"},
        {"https://cdn.test/v2/", Pass::LinkOnly, 1, "https://cdn.test/v2/"}}},
      {"only the first base with an href counts, in any element's place",
       R"(<iframe srcdoc="<base target=_top><style>a{background:url(t.png)}</style><base href=one/><base href=two/>">)",
       {{"one/t.png", Pass::PageBackgrounds, 1, "t.png"},
        {"one/", Pass::LinkOnly, 1, "one/"},
        {"two/", Pass::LinkOnly, 1, "two/"}}},
      {"javascript: and data: bases are ignored",
       R"(<iframe srcdoc="<base href='javascript:void(0)/'><img src=a.png>"></iframe>)"
       R"(<iframe srcdoc="<base href='DATA:text/html,x/'><img src=b.png>"></iframe>)",
       {{"a.png", Pass::Images, 1, "a.png"},
        {"javascript:void(0)/", Pass::LinkOnly, 1, "javascript:void(0)/"},
        {"b.png", Pass::Images, 1, "b.png"},
        {"DATA:text/html,x/", Pass::LinkOnly, 1, "DATA:text/html,x/"}}},
      {"an srcdoc inside an srcdoc reads its base against the outer one",
       R"(<iframe srcdoc="<base href=a/><iframe srcdoc='<base href=b/><img src=q.png>'></iframe>">)",
       {{"a/", Pass::LinkOnly, 1, "a/"},
        {"a/b/q.png", Pass::Images, 2, "q.png"},
        {"b/", Pass::LinkOnly, 2, "b/"}}},
      {"the page's srcdoc base is not the page's base",
       R"(<iframe srcdoc="<base href=sub/>"></iframe><img src=p.png>)",
       {{"p.png", Pass::Images, 0, "p.png"}, {"sub/", Pass::LinkOnly, 1, "sub/"}}},
  };
  for (const FrameCase& row : cases) {
    EXPECT_EQ(SeenSites(row.page), row.sites) << row.name;
  }
}

}  // namespace
}  // namespace lumivex
