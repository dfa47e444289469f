/*
 * Checks the conversions between GBK/GB18030 and UTF-8 in both directions. GbkToUtf8 fills a
 * vector with one entry per output byte, giving the input offset where that byte's character
 * started. Bytes that start no character are copied through unchanged. Utf8ToGbk hands each code
 * point that GBK cannot encode to a callback and splices the callback's result into the output.
 */
#include "primitives/text/charset_conversion.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace lumivex {
namespace {

TEST(GbkToUtf8, ReadsGbkAndGb18030AndPassesWhatStartsNoCharacter) {
  struct Case {
    const char* name;
    std::string gbk;
    std::string utf8;
    // from[k] is the GBK offset behind UTF-8 byte k. In "/\xCD\xBC\xC6\xAC", the three output
    // bytes of the first character all map to offset 1 and those of the second map to 3.
    std::vector<std::size_t> from;
  };
  const std::vector<Case> cases = {
      {"ASCII", "a/b.png", "a/b.png", {0, 1, 2, 3, 4, 5, 6}},
      {"two-byte characters", "/\xCD\xBC\xC6\xAC", "/\xE5\x9B\xBE\xE7\x89\x87", {0, 1, 1, 1, 3, 3, 3}},
      {"a four-byte GB18030 character", "\x81\x30\x81\x30z", "\xC2\x80z", {0, 0, 4}},
      {"a byte that starts no character", "a\xFF" "b", "a\xFF" "b", {0, 1, 2}},
      {"0x80, the euro sign of GBK", "a\x80", "a\xE2\x82\xAC", {0, 1, 1, 1}},
      {"the euro sign of GB18030", "\xA2\xE3", "\xE2\x82\xAC", {0, 0, 0}},
      {"a lead byte cut off by the end", "a\xCD", "a\xCD", {0, 1}},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    std::vector<std::size_t> from;
    EXPECT_EQ(GbkToUtf8(row.gbk, &from), row.utf8);
    EXPECT_EQ(from, row.from);
  }
}

TEST(Utf8ToGbk, HandsWhatGbkLacksToTheCaller) {
  // Writes each code point it is handed as its decimal number in angle brackets, so the expected
  // strings show exactly what reached the callback. For example, U+1F600 becomes <128512>.
  const auto marked = [](char32_t code) { return "<" + std::to_string(static_cast<unsigned>(code)) + ">"; };
  EXPECT_EQ(Utf8ToGbk("q=\xE4\xB8\xAD\xE6\x96\x87", marked), "q=\xD6\xD0\xCE\xC4");
  EXPECT_EQ(Utf8ToGbk("\xF0\x9F\x98\x80!", marked), "<128512>!");
  // GBK's one-byte euro sign, which GbkToUtf8 reads back.
  EXPECT_EQ(Utf8ToGbk("\xE2\x82\xAC", marked), "\x80");
  // A byte that is not UTF-8 reaches the callback as U+FFFD, which is 65533, and the bytes around
  // it convert normally.
  EXPECT_EQ(Utf8ToGbk("a\xFF" "b", marked), "a<65533>b") << "a byte that is no UTF-8";
  // Forms shaped like UTF-8 that encode no character are bad bytes, one by one.
  EXPECT_EQ(Utf8ToGbk("\xE0\x80\xAF", marked), "<65533><65533><65533>") << "overlong";
  EXPECT_EQ(Utf8ToGbk("\xED\xA0\x80", marked), "<65533><65533><65533>") << "surrogate";
  // These bytes would decode to a code point above U+10FFFF, so each of the four is reported on
  // its own.
  EXPECT_EQ(Utf8ToGbk("\xF4\x90\x80\x80", marked), "<65533><65533><65533><65533>") << "past U+10FFFF";
}

}  // namespace
}  // namespace lumivex
