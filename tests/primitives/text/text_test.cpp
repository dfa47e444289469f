// The contracts of the text primitives, case by case, under both code pages.
#include "primitives/text/text.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "primitives/text/text_test_support.h"

namespace lumivex {
namespace {

// kUtf8 and kGbk name the two code pages the cases run under. CodePageGuard sets one of them for
// each row, and that choice decides how the text calls split bytes into units.
constexpr CodePage kUtf8 = CodePage::Utf8;
constexpr CodePage kGbk = CodePage::DoubleByte;
// Marks a start or count argument that the call leaves out.
constexpr int kOmitted = INT_MIN;

// Positions are 1-based byte offsets, so MidPart("abcdef", 2, 3) begins at the second byte and
// yields "bcd". A start of 0 or less gives empty text and is not raised to 1. A count past the end
// is clamped, so MidPart("abcdef", 5, 10) keeps only the two bytes left, "ef". LeftPart counts
// bytes, not characters, so cutting a three-byte sequence after one byte keeps only its lead byte.
TEST(TextCutting, LeftRightAndMidPartTakeBytesAndClampCounts) {
  // Each row holds a result computed when the vector is built, so every call runs before the loop.
  // A failure is then identified by the row's name.
  struct Row {
    const char* name;
    Text got;
    Text expected;
  };
  const std::vector<Row> rows = {
      {"left zero", LeftPart("abc", 0), ""},
      {"left negative", LeftPart("abc", -2), ""},
      {"left beyond end", LeftPart("abc", 5), "abc"},
      {"left two", LeftPart("abc", 2), "ab"},
      {"left may cut a unit in half", LeftPart("\xE4\xB8\xAD", 1), "\xE4"},
      {"right two", RightPart("abc", 2), "bc"},
      {"right zero", RightPart("abc", 0), ""},
      {"right negative", RightPart("abc", -1), ""},
      {"right beyond end", RightPart("abc", 5), "abc"},
      {"mid runs off the end", MidPart("abcdef", 5, 10), "ef"},
      {"mid inside", MidPart("abcdef", 2, 3), "bcd"},
      {"mid last byte", MidPart("abcdef", 6, 1), "f"},
      {"mid from zero is not moved up", MidPart("abcdef", 0, 2), ""},
      {"mid from negative", MidPart("abcdef", -1, 3), ""},
      {"mid beyond end", MidPart("abcdef", 7, 1), ""},
      {"mid zero count", MidPart("abcdef", 2, 0), ""},
      {"mid negative count", MidPart("abcdef", 2, -1), ""},
      {"mid of empty", MidPart("", 1, 1), ""},
  };
  for (const Row& row : rows) {
    // The rows share one assertion line, so SCOPED_TRACE adds the row name to any failure in this
    // pass.
    SCOPED_TRACE(row.name);
    EXPECT_EQ(row.got, row.expected);
  }
  EXPECT_EQ(TextLength(""), 0);
  // TextLength counts bytes: the three-byte sequence gives 3, the same units that LeftPart and
  // MidPart count in.
  EXPECT_EQ(TextLength("\xE4\xB8\xAD"), 3);
}

// One case for FindText or FindLastText. start holds kOmitted when the overload without a start is
// meant. expected is a 1-based byte position, or -1 for no match.
struct FindRow {
  const char* name;
  CodePage page;
  Text text;
  Text sought;
  int start;
  bool ignoreCase;
  int expected;
};

// The guard sets the row's code page only for this call and restores the previous one on return.
// Testing kOmitted picks the shorter overload, so the default start is tested through that
// overload itself rather than by passing 1.
int RunFind(const FindRow& row) {
  CodePageGuard guard(row.page);
  return row.start == kOmitted ? FindText(row.text, row.sought, row.ignoreCase)
                               : FindText(row.text, row.sought, row.start, row.ignoreCase);
}

// A start of 0 or less counts as 1. All of sought must fit from the start, so "abc" from 5 in the
// six-byte "abcabc" fails with only two bytes left. An empty sought gives 1 whenever the start
// lies inside the text, even from 3, and gives -1 beyond the end or in empty text. Folding covers
// only A to Z, so '@' and '`', which sit beside the letters, stay distinct.
TEST(FindText, PositionsStartsAndCase) {
  const std::vector<FindRow> rows = {
      {"from start 2", kUtf8, "abcabc", "abc", 2, false, 4},
      {"start omitted", kUtf8, "abcabc", "abc", kOmitted, false, 1},
      {"start 0 counts as 1", kUtf8, "abcabc", "abc", 0, false, 1},
      {"negative start counts as 1", kUtf8, "abcabc", "abc", -3, false, 1},
      {"start beyond end", kUtf8, "abcabc", "abc", 7, false, -1},
      {"start at last byte", kUtf8, "abcabc", "c", 6, false, 6},
      {"too few bytes left", kUtf8, "abcabc", "abc", 5, false, -1},
      {"sought longer than text", kUtf8, "ab", "abc", kOmitted, false, -1},
      {"empty sought", kUtf8, "abc", "", kOmitted, false, 1},
      {"empty sought from 3 still 1", kUtf8, "abc", "", 3, false, 1},
      {"empty sought beyond end", kUtf8, "abc", "", 4, false, -1},
      {"empty sought in empty text", kUtf8, "", "", kOmitted, false, -1},
      {"empty text", kUtf8, "", "a", kOmitted, true, -1},
      {"ignoring case", kUtf8, "aXbx", "x", kOmitted, true, 2},
      {"exact case", kUtf8, "aXbx", "x", kOmitted, false, 4},
      {"upper-case sought ignoring case", kUtf8, "abc<IMG src", "<img SRC", kOmitted, true, 4},
      {"only A-Z fold", kUtf8, "a@b`", "`", kOmitted, true, 4},
      {"non-ASCII letters do not fold", kUtf8, "\xC3\x89", "\xC3\xA9", kOmitted, true, -1},
  };
  for (const FindRow& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(RunFind(row), row.expected);
  }
}

// Under UTF-8 a match can begin only where a unit begins. Units are walked from the start
// argument: a lead byte takes the continuation bytes after it, so a continuation inside a sequence
// is skipped. A stray continuation, a byte such as C0 or F5, or a sequence cut short by a
// non-continuation or by the end leaves the next byte starting a unit of its own. A start of 2
// inside a sequence makes B8 its own unit, found at 2. A match may still end inside a unit.
TEST(FindText, MatchesOnlyAtUtf8UnitStarts) {
  const std::vector<FindRow> rows = {
      {"ASCII after a sequence", kUtf8, "\xE4\xB8\xAD<a", "<", kOmitted, true, 4},
      {"continuation inside a sequence", kUtf8, "\xE4\xB8\xAD<a", "\xAD", kOmitted, false, -1},
      {"tail of a sequence", kUtf8, "\xE4\xB8\xAD<a", "\xB8\xAD", kOmitted, false, -1},
      {"lead of a sequence", kUtf8, "a\xE4\xB8\xAD", "\xE4", kOmitted, false, 2},
      {"match may end inside a unit", kUtf8, "ab\xE4\xB8\xAD", "b\xE4\xB8", kOmitted, false, 2},
      {"inside a four-byte sequence", kUtf8, "\xF0\x9F\x98\x80x", "\x98", kOmitted, false, -1},
      {"after a four-byte sequence", kUtf8, "\xF0\x9F\x98\x80x", "x", kOmitted, false, 5},
      {"stray continuation byte", kUtf8, "a\x80" "b", "\x80", kOmitted, false, 2},
      {"continuation after a complete pair", kUtf8, "\xC3\xA9\xA9", "\xA9", kOmitted, false, 3},
      {"C0 leads nothing", kUtf8, "\xC0\x80", "\x80", kOmitted, false, 2},
      {"F5 leads nothing", kUtf8, "\xF5\x80", "\x80", kOmitted, false, 2},
      {"cut-short sequence", kUtf8, "\xE4\xB8" "a", "\xB8", kOmitted, false, 2},
      {"lead before ASCII", kUtf8, "\xC3" "a", "a", kOmitted, false, 2},
      {"sequence cut by the end", kUtf8, "x\xE4\xB8", "\xB8", kOmitted, false, 3},
      {"walk begins at the start", kUtf8, "\xE4\xB8\xAD", "\xB8", 2, false, 2},
      {"walk from the start inside", kUtf8, "\xE4\xB8\xAD", "\xAD", 2, false, 3},
      {"folding across units", kUtf8, "\xC3" "A", "\xC3" "a", kOmitted, true, 1},
  };
  for (const FindRow& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(RunFind(row), row.expected);
  }
}

// Under the double-byte page a byte of 0x80 or above takes the next byte as its second byte, so
// the A after B0 is not a candidate. Pairing runs from the start argument: in B0 B1 B2 A the third
// high byte pairs with the A, so A is not found, while after two high bytes it is found at 3. A
// high last byte with nothing after it is still a candidate. Folding also reaches second bytes.
TEST(FindText, MatchesOnlyAtDoubleByteUnitStarts) {
  const std::vector<FindRow> rows = {
      {"second byte of a unit", kGbk, "\xB0\x41\x42", "A", kOmitted, false, -1},
      {"byte after a unit", kGbk, "\xB0\x41\x42", "B", kOmitted, false, 3},
      {"folding reaches second bytes", kGbk, "\xB0\x61", "\xB0\x41", kOmitted, true, 1},
      {"exact second bytes", kGbk, "\xB0\x61", "\xB0\x41", kOmitted, false, -1},
      {"odd run pairs with the ASCII after it", kGbk, "\xB0\xB1\xB2" "A", "A", kOmitted, false, -1},
      {"even run leaves the ASCII alone", kGbk, "\xB0\xB1" "A", "A", kOmitted, false, 3},
      {"incomplete last byte is a candidate", kGbk, "ab\xB0", "\xB0", kOmitted, false, 3},
      {"walk begins at the start", kGbk, "\xB0\x41", "A", 2, false, 2},
      {"UTF-8 text walked in pairs", kGbk, "\xE4\xB8\xAD<a", "<", kOmitted, false, -1},
  };
  for (const FindRow& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(RunFind(row), row.expected);
  }
}

// The same dispatch as RunFind, for FindLastText.
int RunFindLast(const FindRow& row) {
  CodePageGuard guard(row.page);
  return row.start == kOmitted ? FindLastText(row.text, row.sought, row.ignoreCase)
                               : FindLastText(row.text, row.sought, row.start, row.ignoreCase);
}

// Here start bounds the end of a match: the match must end before start. With start 6 in "abcabc",
// the match at 4 ends on byte 6 and is excluded, so 1 is found. Any start past the end searches
// the whole text. Matches may overlap, so "aa" in "aaaa" is last at 3. An empty sought gives 1,
// except for start 1 or an empty text. Unit starts follow the same rules as FindText.
TEST(FindLastText, LastOccurrenceEndingBeforeStart) {
  const std::vector<FindRow> rows = {
      {"whole text", kUtf8, "abcabc", "abc", kOmitted, true, 4},
      {"start one past the end", kUtf8, "abcabc", "abc", 7, true, 4},
      {"start far past the end", kUtf8, "abcabc", "abc", 100, true, 4},
      {"occurrence must end before start", kUtf8, "abcabc", "abc", 6, true, 1},
      {"start 1", kUtf8, "abcabc", "abc", 1, true, -1},
      {"start 0", kUtf8, "abcabc", "abc", 0, true, -1},
      {"not found", kUtf8, "abcabc", "abd", kOmitted, true, -1},
      {"overlapping occurrences", kUtf8, "aaaa", "aa", kOmitted, true, 3},
      {"ignoring case", kUtf8, "a/B/b", "b", kOmitted, true, 5},
      {"exact case", kUtf8, "aAa", "A", kOmitted, false, 2},
      {"empty sought", kUtf8, "abc", "", kOmitted, true, 1},
      {"empty sought before start 2", kUtf8, "abc", "", 2, true, 1},
      {"empty sought, start 1", kUtf8, "abc", "", 1, true, -1},
      {"empty sought in empty text", kUtf8, "", "", kOmitted, true, -1},
      {"UTF-8 continuation inside a sequence", kUtf8, "<\xE4\xB8\xAD", "\xAD", kOmitted, true, -1},
      {"UTF-8 lead", kUtf8, "\xE4\xB8\xAD/\xE4\xB8\xAD", "\xE4", kOmitted, true, 5},
      {"double-byte second byte", kGbk, "A\xB0\x41", "A", kOmitted, true, 1},
      {"double-byte after a unit", kGbk, "\xB0\x41\x41", "a", kOmitted, true, 3},
      {"double-byte incomplete last byte", kGbk, "\xB0\x41\xB0", "\xB0", kOmitted, true, 3},
  };
  for (const FindRow& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(RunFindLast(row), row.expected);
  }
}

// Matches are taken left to right, each using up its bytes, and the scan resumes after the match
// in the original text. So "aa" in "aaa" is replaced once, giving "ba", and a replacement that
// holds the sought is never scanned again. The flag here is caseSensitive, the opposite sense of
// FindText's ignoreCase. An empty sought or a count of 0 leaves the text unchanged, and a count of
// 1 replaces only the first match.
TEST(ReplaceText, LeftToRightWithoutOverlapOrRescan) {
  struct Row {
    const char* name;
    CodePage page;
    Text text;
    Text sought;
    Text replacement;
    int count;
    bool caseSensitive;
    Text expected;
  };
  const std::vector<Row> rows = {
      {"ignoring case", kUtf8, "aAa", "a", "b", kOmitted, false, "bbb"},
      {"exact case", kUtf8, "aAa", "a", "b", kOmitted, true, "bAb"},
      {"first only", kUtf8, "aAa", "a", "b", 1, false, "bAa"},
      {"first only, exact", kUtf8, "AaA", "a", "b", 1, true, "AbA"},
      {"no overlap", kUtf8, "aaa", "aa", "b", kOmitted, true, "ba"},
      {"replacement not rescanned", kUtf8, "a", "a", "aa", kOmitted, true, "aa"},
      {"replacement holding the sought", kUtf8, "xax", "a", "aXa", kOmitted, false, "xaXax"},
      {"deletion", kUtf8, "a b  c ", " ", "", kOmitted, true, "abc"},
      {"empty sought", kUtf8, "abc", "", "x", kOmitted, true, "abc"},
      {"empty text", kUtf8, "", "a", "x", kOmitted, true, ""},
      {"not found", kUtf8, "abc", "d", "x", kOmitted, true, "abc"},
      {"whole text", kUtf8, "abc", "ABC", "", kOmitted, false, ""},
      {"count zero replaces nothing", kUtf8, "aaa", "a", "b", 0, true, "aaa"},
      {"UTF-8 continuation inside a sequence", kUtf8, "\xE4\xB8\xAD\xAD", "\xAD", "x",
       kOmitted, true, "\xE4\xB8\xADx"},
      {"UTF-8 sequences", kUtf8, "\xE4\xB8\xAD" "a\xE4\xB8\xAD", "\xE4\xB8\xAD", "-", kOmitted,
       true, "-a-"},
      {"double-byte second byte", kGbk, "\xB0\x41\x41", "A", "x", kOmitted, true, "\xB0\x41x"},
      {"double-byte folding of second bytes", kGbk, "\xB0\x61", "\xB0\x41", "x", kOmitted, false,
       "x"},
      // After a match the walk restarts right behind it, even inside a pair.
      {"double-byte walk restarts after a match", kGbk, "\xB0\xB0\xB0", "\xB0", "x", kOmitted,
       true, "xxx"},
      // The last byte of 0x80 or above is an incomplete unit; it is kept.
      {"double-byte incomplete last byte kept", kGbk, "a\xB0", "a", "b", kOmitted, true,
       "b\xB0"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    CodePageGuard guard(row.page);
    // Without a count every match is replaced.
    const Text got = row.count == kOmitted
                         ? ReplaceText(row.text, row.sought, row.replacement, row.caseSensitive)
                         : ReplaceText(row.text, row.sought, row.replacement, row.count,
                                       row.caseSensitive);
    EXPECT_EQ(got, row.expected);
  }
}

// Only the ASCII space and the current page's full-width space count. Tabs and line breaks are
// kept, and they also end TrimSpaces' leading or trailing run. RemoveSpaces drops spaces anywhere.
// The full-width space is recognised only as one whole unit of the active page: the other page's
// form is plain bytes, A1 A1 split across two units is no space, and a space that is a unit's
// second byte stays.
TEST(TextSpaces, OnlySpaceAndFullWidthSpaceCount) {
  struct Row {
    const char* name;
    CodePage page;
    Text text;
    Text removed;
    Text trimmed;
  };
  const std::vector<Row> rows = {
      {"tab stops the trailing run", kUtf8, "  a b\t ", "ab\t", "a b\t"},
      {"line breaks stay", kUtf8, "\r\n a \n", "\r\na\n", "\r\n a \n"},
      {"UTF-8 full-width space", kUtf8, "\xE3\x80\x80 a\xE3\x80\x80" "b \xE3\x80\x80", "ab",
       "a\xE3\x80\x80" "b"},
      {"only spaces", kUtf8, " \xE3\x80\x80 ", "", ""},
      {"empty", kUtf8, "", "", ""},
      {"UTF-8 cut-short full-width space", kUtf8, "a\xE3\x80", "a\xE3\x80", "a\xE3\x80"},
      {"GBK full-width space is not one in UTF-8", kUtf8, "\xA1\xA1", "\xA1\xA1", "\xA1\xA1"},
      {"double-byte full-width space", kGbk, "\xA1\xA1 a\xA1\xA1" "b \xA1\xA1", "ab",
       "a\xA1\xA1" "b"},
      {"double-byte A1 A1 across units", kGbk, "\xB0\xA1\xA1 ", "\xB0\xA1\xA1 ",
       "\xB0\xA1\xA1 "},
      {"double-byte space after A1 is its second byte", kGbk, "\xA1 ", "\xA1 ", "\xA1 "},
      {"UTF-8 full-width space is not one in double-byte", kGbk, "\xE3\x80\x80",
       "\xE3\x80\x80", "\xE3\x80\x80"},
      // A last byte of 0x80 or above is an incomplete unit: it is no space and is kept.
      {"double-byte incomplete last byte kept", kGbk, " a \xB0", "a\xB0", "a \xB0"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    CodePageGuard guard(row.page);
    EXPECT_EQ(RemoveSpaces(row.text), row.removed);
    EXPECT_EQ(TrimSpaces(row.text), row.trimmed);
  }
}

// Only one-byte units A to Z change. Multi-byte units keep their bytes, even a double-byte second
// byte in the letter range. A stray UTF-8 continuation is a unit of its own, so the letter after
// it still lowers.
TEST(ToLowerCase, OnlyOneByteLettersChange) {
  struct Row {
    const char* name;
    CodePage page;
    Text text;
    Text expected;
  };
  const std::vector<Row> rows = {
      {"ASCII", kUtf8, "AbC xyZ@[", "abc xyz@["},
      {"UTF-8 sequences untouched", kUtf8, "A\xC3\x89Z", "a\xC3\x89z"},
      {"UTF-8 stray continuation is its own unit", kUtf8, "\xB0\x41", "\xB0\x61"},
      {"double-byte second byte untouched", kGbk, "\x41\xB0\x41", "\x61\xB0\x41"},
      {"double-byte incomplete last byte", kGbk, "A\xB0", "a\xB0"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    CodePageGuard guard(row.page);
    EXPECT_EQ(ToLowerCase(row.text), row.expected);
  }
}

// Full-width digits, signs and space of the active page become ASCII, and the result is parsed
// like atoi. Leading white space 09 to 0D is skipped, one optional sign may follow, then digits
// run to the first other byte; no digits gives 0. Values wrap modulo 2^32 into int32: 2147483648
// becomes INT32_MIN and 4294967297 becomes 1. Unmapped forms end the digits, and the other page's
// pairs are not digits.
TEST(TextToInt, FullWidthFormsThenAtoi) {
  struct Row {
    const char* name;
    CodePage page;
    Text text;
    std::int32_t expected;
  };
  const std::vector<Row> rows = {
      {"empty", kUtf8, "", 0},
      {"blanks and trailing junk", kUtf8, "  42x", 42},
      {"white space 09-0D", kUtf8, "\t\n\v\f\r7", 7},
      {"minus", kUtf8, "-17", -17},
      {"plus", kUtf8, "+5", 5},
      {"two signs", kUtf8, "+-5", 0},
      {"sign then blank", kUtf8, "- 1", 0},
      {"no digits", kUtf8, "x1", 0},
      {"wraps past INT32_MAX", kUtf8, "2147483648", INT32_MIN},
      {"wraps modulo 2^32", kUtf8, "4294967297", 1},
      {"counter file with line end", kUtf8, "12\r\n", 12},
      {"UTF-8 full-width digits", kUtf8, "\xEF\xBC\x91\xEF\xBC\x92", 12},
      {"UTF-8 full-width space and minus", kUtf8, "\xE3\x80\x80\xEF\xBC\x8D\xEF\xBC\x93", -3},
      {"UTF-8 full-width plus, U+FF5E ends", kUtf8, "\xEF\xBC\x8B" "8\xEF\xBD\x9E" "9", 8},
      {"GBK pair is no digit in UTF-8", kUtf8, "\xA3\xB1", 0},
      {"double-byte full-width digits", kGbk, "\xA3\xB1\xA3\xB2", 12},
      {"double-byte full-width space and minus", kGbk, "\xA1\xA1\xA3\xAD" "5", -5},
      {"double-byte tilde ends the digits", kGbk, "\xA3\xB1\xA1\xAB" "2", 1},
      {"double-byte asterisk ends the digits", kGbk, "3\xA1\xEE" "2", 3},
      {"double-byte other pairs stay", kGbk, "\xB0\xA1" "5", 0},
      {"UTF-8 digits are no digits in double-byte", kGbk, "\xEF\xBC\x91", 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    CodePageGuard guard(row.page);
    EXPECT_EQ(TextToInt(row.text), row.expected);
  }
}

TEST(NumberToText, ThirteenSignificantDigits) {
  // NumberToText keeps 13 significant digits, so 1234567890123 prints in full. 1e13 would need 14
  // digits and switches to exponent form. Whole numbers print without a decimal point.
  struct Row {
    double number;
    Text expected;
  };
  const std::vector<Row> rows = {
      {7.0, "7"},          {-12.0, "-12"},        {0.0, "0"},
      {0.5, "0.5"},        {1234567890123.0, "1234567890123"},
      {1e13, "1e+13"},     {-9999999999999.0, "-9999999999999"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.number);
    EXPECT_EQ(NumberToText(row.number), row.expected);
  }
}

// A Text ends at its first zero byte: BytesToText and both FromBytesUpToZero forms keep only the
// bytes before it, so a leading zero gives empty text. The s suffix keeps the embedded zero and
// what follows it in the literal.
TEST(TextConversions, ZeroBytesNeverEnterAText) {
  using namespace std::string_literals;
  EXPECT_EQ(BytesToText(Bytes("a\0b"s)), "a");
  EXPECT_EQ(BytesToText(Bytes("\0a"s)), "");
  EXPECT_EQ(BytesToText(Bytes()), "");
  EXPECT_EQ(BytesToText(Bytes("\xE4\xB8\xAD"s)), "\xE4\xB8\xAD");
  EXPECT_EQ(Text::FromBytesUpToZero("ab\0c"s), "ab");
  EXPECT_EQ(Text::FromOwnedBytesUpToZero("ab\0c"s), "ab");
  EXPECT_EQ(TextToBytes("a"), Bytes("a"));
  EXPECT_EQ(TextToBytes(""), Bytes());
}

// ConcatText takes two or more texts and empty ones add nothing. TextEquals compares bytes
// exactly, so differing case fails and empty text is not a single space.
TEST(TextConversions, ConcatAndEquals) {
  EXPECT_EQ(ConcatText("a", ""), "a");
  EXPECT_EQ(ConcatText("a", "b", "c"), "abc");
  EXPECT_EQ(ConcatText("", "b", "", "d"), "bd");
  EXPECT_TRUE(TextEquals("", ""));
  EXPECT_TRUE(TextEquals("GBK", "GBK"));
  EXPECT_FALSE(TextEquals("gbk", "GBK"));
  EXPECT_FALSE(TextEquals("", " "));
}

// Append keeps a copy, so appending "x" to first afterwards leaves element 1 as "a.css". Indexing
// runs from 1 to Count().
TEST(TextList, AppendsCopiesAndCountsFromOne) {
  TextList list;
  EXPECT_EQ(list.Count(), 0);
  Text first = "a.css";
  list.Append(first);
  list.Append("b.js");
  first += "x";
  EXPECT_EQ(list.Count(), 2);
  EXPECT_EQ(list[1], "a.css");
  EXPECT_EQ(list[2], "b.js");
}

// An index outside 1..Count() ends the process with a message naming the index and the range.
// EXPECT_DEATH runs each call in a child process and matches the message as a regular expression,
// hence the escaped dots. An empty list's range reads 1..0.
TEST(TextListDeathTest, IndexOutsideTheListStopsTheProgram) {
  TextList list;
  list.Append("a");
  EXPECT_DEATH(list[0], "TextList index 0 is outside 1\\.\\.1");
  EXPECT_DEATH(list[2], "TextList index 2 is outside 1\\.\\.1");
  EXPECT_DEATH(TextList()[1], "TextList index 1 is outside 1\\.\\.0");
}

}  // namespace
}  // namespace lumivex
