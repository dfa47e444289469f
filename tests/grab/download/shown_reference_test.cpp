#include "grab/download/shown_reference.h"

#include <gtest/gtest.h>

namespace lumivex {
namespace {

// How a reference of a saved stylesheet is shown: as the page's stylesheet
// folder plus the value for a stylesheet the page names; deeper down with
// the importer's folder cleaned of dot segments, or its address's folder.
TEST(ShownFromStylesheet, KeepsEveryLineAsLongAsOneStep) {
  struct Case {
    const char* name;
    const char* shown;  // how the stylesheet itself was shown
    const char* url;    // its address
    bool namedByStylesheet;
    const char* value;
    const char* expected;
  };
  const Case cases[] = {
      {"named by the page", "css/style.css", "http://h/css/style.css", false, "../images/body.jpg",
       "css/../images/body.jpg"},
      {"named by the page, climbing", "../css/a.css", "http://h/css/a.css", false, "../d/b.css",
       "../css/../d/b.css"},
      {"an import of an import", "d/../d/1.css", "http://h/d/1.css", true, "../d/2.css", "d/../d/2.css"},
      {"dot segments inside", "a/./b/../c/x.css", "http://h/a/c/x.css", true, "y.css", "a/c/y.css"},
      {"climbing above where it starts", "../css/a.css", "http://h/css/a.css", true, "b.css",
       "http://h/css/b.css"},
      {"root-relative importer", "/x/../y/a.css", "http://h/y/a.css", true, "b.css", "http://h/y/b.css"},
      {"importer with a query", "../s.php?f=a/b", "http://h/s.php?f=a/b", true, "c.css", "http://h/c.css"},
      {"no folder", "a.css", "http://h/a.css", true, "b.css", "b.css"},
      {"root-relative value", "d/../d/1.css", "http://h/d/1.css", true, "/x.css", "/x.css"},
      {"absolute value", "d/../d/1.css", "http://h/d/1.css", true, "http://o/x.css", "http://o/x.css"},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    PlannedFetch stylesheet;
    stylesheet.reference = row.shown;
    stylesheet.url = row.url;
    stylesheet.namedByStylesheet = row.namedByStylesheet;
    EXPECT_EQ(ShownFromStylesheet(stylesheet, row.value), Text(row.expected));
  }
}

}  // namespace
}  // namespace lumivex
