/*
 * Checks the ascii helpers against tables of bytes and texts: their byte classes, hex values and
 * case mapping, and their case-insensitive comparisons. Each row goes through every helper under a
 * trace of its byte or texts, so a failure names the row. The comparison rows are also run with
 * the two texts swapped, so equality has to hold both ways.
 */
#include "primitives/text/ascii.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lumivex::ascii {
namespace {

// The bytes on either side of each class's edges, and bytes of 0x80 and
// above that a Latin-1 code page would take for letters (À, à, Ä, ä, ÿ).
TEST(Ascii, ClassesAndCaseStopAtTheAsciiLetters) {
  // One row per byte. hex is the value HexValue must give, with -1 for a byte that is no hex
  // digit. lower and upper are the expected mappings, which equal the byte itself for anything
  // that is not an ASCII letter.
  struct Case {
    char byte;
    bool alpha;
    bool digit;
    int hex;
    char lower;
    char upper;
  };
  const std::vector<Case> cases = {
      {'@', false, false, -1, '@', '@'},   {'A', true, false, 10, 'a', 'A'},   {'F', true, false, 15, 'f', 'F'},
      {'G', true, false, -1, 'g', 'G'},    {'Z', true, false, -1, 'z', 'Z'},   {'[', false, false, -1, '[', '['},
      {'`', false, false, -1, '`', '`'},   {'a', true, false, 10, 'a', 'A'},   {'f', true, false, 15, 'f', 'F'},
      {'g', true, false, -1, 'g', 'G'},    {'z', true, false, -1, 'z', 'Z'},   {'{', false, false, -1, '{', '{'},
      {'/', false, false, -1, '/', '/'},   {'0', false, true, 0, '0', '0'},    {'9', false, true, 9, '9', '9'},
      {':', false, false, -1, ':', ':'},   {'\xC0', false, false, -1, '\xC0', '\xC0'},
      {'\xE0', false, false, -1, '\xE0', '\xE0'}, {'\xC4', false, false, -1, '\xC4', '\xC4'},
      {'\xE4', false, false, -1, '\xE4', '\xE4'}, {'\xFF', false, false, -1, '\xFF', '\xFF'},
  };
  for (const Case& c : cases) {
    // The byte goes through unsigned char so that 0xFF is traced as 255, not as -1 where char is
    // signed.
    SCOPED_TRACE(static_cast<int>(static_cast<unsigned char>(c.byte)));
    EXPECT_EQ(IsAlpha(c.byte), c.alpha);
    EXPECT_EQ(IsDigit(c.byte), c.digit);
    EXPECT_EQ(IsAlnum(c.byte), c.alpha || c.digit);
    EXPECT_EQ(HexValue(c.byte), c.hex);
    EXPECT_EQ(Lower(c.byte), c.lower);
    EXPECT_EQ(Upper(c.byte), c.upper);
  }
  // Form feed counts as space here, while vertical tab does not, nor do the high bytes 0xA0 and
  // 0x85.
  for (const char space : {' ', '\t', '\n', '\r', '\f'}) EXPECT_TRUE(IsSpace(space)) << int{space};
  for (const char other : {'\v', '\0', 'x', '\xA0', '\x85'}) EXPECT_FALSE(IsSpace(other)) << int{other};
}

// Bytes 0x20 apart that are not letters ("@" and "`", "[" and "{") and
// Latin-1 capitals and small letters never match each other.
TEST(Ascii, ComparisonsIgnoreTheCaseOfAsciiLettersOnly) {
  // equal, starts and ends are the expected results of EqualsIgnoringCase, StartsWithIgnoringCase
  // and EndsWithIgnoringCase for (text, other). "ab" against "abc" shows that a sought text longer
  // than the text never matches. Two empty texts match every way.
  struct Case {
    std::string text;
    std::string other;
    bool equal;
    bool starts;
    bool ends;
  };
  const std::vector<Case> cases = {
      {"Content-Type", "content-type", true, true, true},
      {"HTTP://x", "http:", false, true, false},
      {"a.CSS", ".css", false, false, true},
      {"@import", "`import", false, false, false},
      {"[a]", "{a}", false, false, false},
      {"\xC4", "\xE4", false, false, false},
      {"ab", "abc", false, false, false},
      {"", "", true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text + " / " + c.other);
    EXPECT_EQ(EqualsIgnoringCase(c.text, c.other), c.equal);
    EXPECT_EQ(EqualsIgnoringCase(c.other, c.text), c.equal);
    EXPECT_EQ(StartsWithIgnoringCase(c.text, c.other), c.starts);
    EXPECT_EQ(EndsWithIgnoringCase(c.text, c.other), c.ends);
  }
  // Lowered maps only A to Z, so the byte 0xC4 comes through unchanged among the lowered letters.
  EXPECT_EQ(Lowered("IMG Src=\"A\xC4.PNG\""), "img src=\"a\xC4.png\"");
  // WordAt compares at byte offset 2 and ignores case. "URL(" there matches the word. A text that
  // runs out before the word ends does not match. An offset past the end (5 in a 4-byte text)
  // gives false.
  EXPECT_TRUE(WordAt("x URL(", 2, "url("));
  EXPECT_FALSE(WordAt("x URL", 2, "url("));
  EXPECT_FALSE(WordAt("url(", 5, "url("));
}

}  // namespace
}  // namespace lumivex::ascii
