/*
 * Checks ExtractBetween against tables of worked cuts, where each row gives a text, two
 * delimiters, the include flag and the expected result. ExpectCuts runs one table under one case
 * setting.
 */
#include "grab/scan/extract.h"

#include <gtest/gtest.h>

#include "primitives/text/text_test_support.h"

namespace lumivex {
namespace {

struct ExtractCase {
  const char* name;
  const char* text;
  const char* left;
  const char* right;
  bool include;
  const char* expected;
};

// SCOPED_TRACE labels each failure with the row's name, so one bad row doesn't hide the others.
// The expected C string is wrapped in Text so that both sides compare as the same type.
void ExpectCuts(const std::vector<ExtractCase>& cases, bool caseSensitive) {
  for (const ExtractCase& row : cases) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(ExtractBetween(row.text, row.left, row.right, row.include, caseSensitive),
              Text(row.expected));
  }
}

// These rows run with case ignored. With include set, the delimiters come from the arguments, so
// missing ones still appear, as in "[]". When the left delimiter is not found, where the cut
// starts depends on its length: a four-byte left starts the cut at the third byte, so "abcdef]g"
// gives "cdef" up to the "]".
TEST(ExtractBetween, GivesTheWorkedResults) {
  ExpectCuts(
      {
          {"both present", "a[bc]d[e]f", "[", "]", false, "bc"},
          {"both present, delimiters included", "a[bc]d[e]f", "[", "]", true, "[bc]"},
          {"delimiters are the caller's, not the matched bytes", "aXYbZc", "xy", "z", true, "xybz"},
          {"right delimiter before the left is passed over", "a]b[c]d", "[", "]", false, "c"},
          {"right follows left directly", "a[]b", "[", "]", true, "[]"},
          {"right missing", "a[bc", "[", "]", false, ""},
          {"right missing, included: text not in the input", "a[bc", "[", "]", true, "[]"},
          {"both missing", "abc", "[", "]", true, "[]"},
          {"empty text", "", "[", "]", true, "[]"},
          {"one-byte left missing cuts nothing", "abcdef]g", "[", "]", false, ""},
          {"two-byte left missing cuts from 1", "abcdef]g", "[[", "]", false, "abcdef"},
          {"four-byte left missing cuts from 3", "abcdef]g", "[[[[", "]", false, "cdef"},
          {"no left: up to the first right", "ab]cd]e", "", "]", false, "ab"},
          {"no left, included", "ab]cd]e", "", "]", true, "ab]"},
          {"no left, right missing", "abc", "", "]", false, ""},
          {"no left, right missing, included", "abc", "", "]", true, "]"},
          {"no right: after the first left", "ab[cd[e", "[", "", false, "cd[e"},
          {"no right, included", "ab[cd[e", "[", "", true, "[cd[e"},
          {"no right, three-byte left missing", "abcdef", "[[[", "", false, "bcdef"},
          {"neither delimiter", "abc", "", "", true, ""},
      },
      false);
}

// Only the left delimiter has to match exactly. In "aXYbZc" the left "xy" counts as missing, so
// the two-byte rule cuts from the first byte up to "Z", which still matches "z" and gives "aXYb".
TEST(ExtractBetween, CaseSensitiveMatchesTheLeftDelimiterExactlyButNotTheRight) {
  ExpectCuts(
      {
          {"left in other case counts as missing", "aXYbZc", "xy", "z", false, "aXYb"},
          {"left exact, right still ignores case", "axybZc", "xy", "z", false, "b"},
          {"no left: right matched exactly", "aBbc", "", "b", false, "aB"},
      },
      true);
}

}  // namespace
}  // namespace lumivex
