#include "grab/names/base_href.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "grab/names/resolve.h"

namespace lumivex {
namespace {

// A reference of an srcdoc with its own base, rewritten through that base,
// resolves against the page's base to the address it resolves to against the
// srcdoc's base; under an ignored base, to what it resolves to against the
// page's own.
TEST(ReferenceThroughBase, ResolvesAgainstThePageAsAgainstTheInnerBase) {
  const PageBase page = PageBaseFor("http://shop.test", "http://shop.test/a/page.html");
  const std::vector<std::string> bases = {"sub/",
                                          "sub/x.html?q=1#f",
                                          "../up/",
                                          "/root/deep/",
                                          "//cdn.test/v/",
                                          "https://cdn.test/v2/x.html",
                                          "HTTP://cdn.test",
                                          "sub\\dir\\",
                                          "javascript:void(0)/",
                                          "data:text/html,a/b/"};
  const std::vector<std::string> references = {"p.png", "img/p.png?v=1#top", "../p.png", "/r.png",
                                               "//other.test/o.png", "http://x.test/y.png", "d\\e.png"};
  for (const std::string& base : bases) {
    const PageBase inner = BaseFromHref(Text::FromBytesUpToZero(base), page);
    for (const std::string& reference : references) {
      SCOPED_TRACE(reference + " under " + base);
      const std::string through = ReferenceThroughBase(reference, base);
      EXPECT_EQ(ResolveUrl(Text::FromBytesUpToZero(through), page).str(),
                ResolveUrl(Text::FromBytesUpToZero(reference), inner).str())
          << through;
    }
  }
}

// A query alone stands after the base's own path, not in its folder.
TEST(ReferenceThroughBase, AQueryAloneFollowsTheBasesPath) {
  EXPECT_EQ(ReferenceThroughBase("?q=2", "sub/x.html?q=1"), "sub/x.html?q=2");
  EXPECT_EQ(ReferenceThroughBase("?q=2", "https://cdn.test"), "https://cdn.test/?q=2");
}

TEST(IsIgnoredBaseHref, IgnoresEverySchemeButTheWebs) {
  for (const char* ignored : {"javascript:void(0)", "data:text/html,x", "JavaScript:x", "ftp://h/", "about:blank"}) {
    EXPECT_TRUE(IsIgnoredBaseHref(ignored)) << ignored;
  }
  for (const char* used : {"http://h/", "HTTPS://h/", "sub/", "/x/", "//h/", "a/b:c/"}) {
    EXPECT_FALSE(IsIgnoredBaseHref(used)) << used;
  }
}

}  // namespace
}  // namespace lumivex
