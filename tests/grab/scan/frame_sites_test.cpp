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
  bool operator==(const SeenSite&) const = default;
};

void PrintTo(const SeenSite& site, std::ostream* out) {
  *out << "{" << site.written << ", pass " << static_cast<int>(site.pass) << ", levels " << site.srcdocLevels
       << ", raw " << site.raw << "}";
}

struct FrameCase {
  std::string name;
  std::string page;
  std::vector<SeenSite> sites;
};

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
    std::vector<SeenSite> seen;
    for (const ReferenceSite& site : CollectPageReferences(ScanPage(row.page), ScanContext{0})) {
      seen.push_back({site.written, site.pass, site.srcdocLevels, std::string(site.value.In(row.page))});
    }
    EXPECT_EQ(seen, row.sites) << row.name;
  }
}

}  // namespace
}  // namespace lumivex
