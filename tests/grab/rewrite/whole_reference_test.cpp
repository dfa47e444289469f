/*
 * Tests ReplaceWholeReferences, which swaps a reference for another text only where it stands as a
 * whole name. The name must be bounded by quotes, =, parentheses, list separators, white space,
 * the text's ends, or a following ? or #.
 */
#include "grab/rewrite/whole_reference.h"

#include <gtest/gtest.h>

namespace lumivex {
namespace {

// A match preceded by a letter or "/", or followed by more of a name, is part of something longer
// and stays. Matching is case-sensitive, and an empty reference replaces nothing.
TEST(ReplaceWholeReferences, ReplacesOnlyWhereTheReferenceStandsWhole) {
  struct Case {
    const char* name;
    const char* text;
    const char* reference;
    const char* expected;
  };
  const Case cases[] = {
      {"double quotes", R"(<img src="a.gif">)", "a.gif", R"(<img src="L">)"},
      {"single quotes", "<img src='a.gif'>", "a.gif", "<img src='L'>"},
      {"bare before >", "<img src=a.gif>", "a.gif", "<img src=L>"},
      {"bare before space", "<img src=a.gif alt=x>", "a.gif", "<img src=L alt=x>"},
      {"css url", "b{background:url(a.gif)}", "a.gif", "b{background:url(L)}"},
      {"query and fragment follow", R"("a.gif?v=2" "a.gif#x")", "a.gif", R"("L?v=2" "L#x")"},
      {"list separators", "srcset=a.gif,a.gif;", "a.gif", "srcset=L,L;"},
      {"whole text", "a.gif", "a.gif", "L"},
      {"line breaks and tabs", "\na.gif\r\n\ta.gif\t", "a.gif", "\nL\r\n\tL\t"},
      {"longer name untouched", R"("banana.gif")", "a.gif", R"("banana.gif")"},
      {"deeper path untouched", R"("scripts/a.gif")", "a.gif", R"("scripts/a.gif")"},
      {"longer extension untouched", R"("a.gifx")", "a.gif", R"("a.gifx")"},
      {"letter case counts", R"("A.GIF")", "a.gif", R"("A.GIF")"},
      {"mixed: only the whole one", R"("banana.gif" "a.gif")", "a.gif", R"("banana.gif" "L")"},
      {"empty reference changes nothing", R"("a.gif")", "", R"("a.gif")"},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(ReplaceWholeReferences(row.text, row.reference, "L"), Text(row.expected));
  }
}

// Scanning resumes after each replacement, so a replacement that contains the reference is not
// replaced again: two matches give exactly two copies.
TEST(ReplaceWholeReferences, NeverRescansAReplacement) {
  EXPECT_EQ(ReplaceWholeReferences(R"("a.gif")", "a.gif", "x/a.gif"), Text(R"("x/a.gif")"));
  EXPECT_EQ(ReplaceWholeReferences(R"("a.gif" "a.gif")", "a.gif", "a.gif a.gif"),
            Text(R"("a.gif a.gif" "a.gif a.gif")"));
}

}  // namespace
}  // namespace lumivex
