#include "grab/scan/value_reading.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "grab/scan/character_references.h"

namespace lumivex {
namespace {

constexpr ValueSyntax kDoubleQuoted{'"', 0, 0};
constexpr ValueSyntax kStyleBlock{0, ')', 0};
constexpr ValueSyntax kScript{0, 0, '\''};

struct ReadCase {
  const char* name;
  std::string raw;
  ValueSyntax syntax;
  Charset charset;
  std::string expected;
};

// An attribute value is read as a browser reads it before it is an address:
// character references decoded (as HTML decodes them in attributes), tab, CR
// and LF removed, the ends trimmed; a GBK page's bytes read as its characters.
TEST(ReadValue, ReadsAnAttributeAsABrowserDoes) {
  const std::vector<ReadCase> cases = {
      {"&amp; in a query", "style.php?theme=blue&amp;v=2", kDoubleQuoted, Charset::Utf8, "style.php?theme=blue&v=2"},
      {"named, in capitals", "a?x=1&AMP;y=2", kDoubleQuoted, Charset::Utf8, "a?x=1&y=2"},
      {"decimal and hexadecimal", "a&#63;b&#x3D;1&#X26;c", kDoubleQuoted, Charset::Utf8, "a?b=1&c"},
      {"a legacy name without ';' before '=' stays", "a?x=1&copy=2", kDoubleQuoted, Charset::Utf8, "a?x=1&copy=2"},
      {"a legacy name without ';' before a letter stays", "a?x=1&ampv=2", kDoubleQuoted, Charset::Utf8,
       "a?x=1&ampv=2"},
      {"a legacy name without ';' before other text is read", "a?&lt b", kDoubleQuoted, Charset::Utf8, "a?< b"},
      {"the longest name that fits", "x&notin;&not;it", kDoubleQuoted, Charset::Utf8, "x\xE2\x88\x89\xC2\xACit"},
      {"a legacy prefix of a longer word stays", "x&notit;", kDoubleQuoted, Charset::Utf8, "x&notit;"},
      {"a name HTML does not know stays", "a?x=1&nosuch;y", kDoubleQuoted, Charset::Utf8, "a?x=1&nosuch;y"},
      {"a name beyond ASCII, in UTF-8", "&eacute;t&eacute;.png", kDoubleQuoted, Charset::Utf8,
       "\xC3\xA9t\xC3\xA9.png"},
      {"zero and past the range are U+FFFD", "&#0;&#x110000;", kDoubleQuoted, Charset::Utf8,
       "\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"0x80 to 0x9F read as windows-1252", "&#128;&#x9F;", kDoubleQuoted, Charset::Utf8, "\xE2\x82\xAC\xC5\xB8"},
      {"a reference to LF is removed like LF", "a&#10;b.png", kDoubleQuoted, Charset::Utf8, "ab.png"},
      {"tab, CR, LF removed, ends trimmed", " \t im\tg/\r\na.png \n", kDoubleQuoted, Charset::Utf8, "img/a.png"},
      {"GBK bytes read as their characters", "/upload/\xCD\xBC\xC6\xAC/a.jpg?q=\xD6\xD0&amp;x", kDoubleQuoted,
       Charset::Gbk, "/upload/\xE5\x9B\xBE\xE7\x89\x87/a.jpg?q=\xE4\xB8\xAD&x"},
      {"a GBK byte that starts no character passes", "a\xFFz.png", kDoubleQuoted, Charset::Gbk, "a\xFFz.png"},
      {"no references in a <style> block", "a.png?x&amp;y", kStyleBlock, Charset::Utf8, "a.png?x&amp;y"},
      {"no references in script text", "a.png?x&amp;y", kScript, Charset::Utf8, "a.png?x&amp;y"},
  };
  for (const ReadCase& row : cases) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(ReadValue(row.raw, row.syntax, row.charset), row.expected);
  }
}

// A value in CSS is read after its escapes are decoded, as CSS reads them:
// 1 to 6 hex digits and the one white space after them, an escaped line
// break removed in a string, any other character standing for itself; a "\"
// is an escape there, never a folder separator.
TEST(ReadValue, DecodesCssEscapesInCss) {
  constexpr ValueSyntax kQuoted{0, '"', 0};
  constexpr ValueSyntax kStyleAttribute{'"', '\'', 0};
  const std::vector<ReadCase> cases = {
      {"hex escape and the space it takes", "\\31 .png", kStyleBlock, Charset::Utf8, "1.png"},
      {"hex escapes beyond ASCII", "\\e9 t\\E9 .png", kStyleBlock, Charset::Utf8, "\xC3\xA9t\xC3\xA9.png"},
      {"six digits at most, the seventh is text", "\\00004a1.png", kStyleBlock, Charset::Utf8, "J1.png"},
      {"a hex escape ends at a non-hex character", "\\2dx.css", kQuoted, Charset::Utf8, "-x.css"},
      {"CR LF after hex digits is one white space", "a\\2d\r\nb.css", kQuoted, Charset::Utf8, "a-b.css"},
      {"only one white space is taken", "a\\2d  b.css", kQuoted, Charset::Utf8, "a- b.css"},
      {"an escaped quote", "a\\\"b.png", kQuoted, Charset::Utf8, "a\"b.png"},
      {"an escaped space", "im\\ age.png", kStyleBlock, Charset::Utf8, "im age.png"},
      {"an escaped bracket", "paren\\).png", kStyleBlock, Charset::Utf8, "paren).png"},
      {"an escaped backslash stays a backslash", "a\\\\b.png", kStyleBlock, Charset::Utf8, "a\\b.png"},
      {"an escaped letter that is no hex digit", "\\img.png", kStyleBlock, Charset::Utf8, "img.png"},
      {"zero, a surrogate and past the range are U+FFFD", "\\0 \\d800 \\110000 .png", kStyleBlock,
       Charset::Utf8, "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD.png"},
      {"the highest code point", "\\10FFFF", kStyleBlock, Charset::Utf8, "\xF4\x8F\xBF\xBF"},
      {"an escaped line break in a string is removed", "long\\\nname.png", kQuoted, Charset::Utf8, "longname.png"},
      {"an escaped CR LF in a string is removed", "long\\\r\nname.png", kQuoted, Charset::Utf8, "longname.png"},
      {"a backslash at the end is dropped", "a.png\\", kQuoted, Charset::Utf8, "a.png"},
      {"an escaped character beyond ASCII stands for itself", "\\\xC3\xA9.png", kStyleBlock, Charset::Utf8,
       "\xC3\xA9.png"},
      {"character references first, then escapes, in a style attribute", "a\\&#50;d b&amp;.png",
       kStyleAttribute, Charset::Utf8, "a-b&.png"},
      {"an escape in a GBK stylesheet", "\\4e2d \xD6\xD0.png", kStyleBlock, Charset::Gbk,
       "\xE4\xB8\xAD\xE4\xB8\xAD.png"},
      {"escapes are CSS's only: an attribute keeps its backslash", "a\\31 .png", kDoubleQuoted, Charset::Utf8,
       "a\\31 .png"},
  };
  for (const ReadCase& row : cases) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(ReadValue(row.raw, row.syntax, row.charset), row.expected);
  }
}

// Each decoded byte leads back to where its reference stood, so that what is
// found in decoded CSS is rewritten in the raw text.
TEST(DecodeCharacterReferences, MapsEachByteBackToItsReference) {
  const DecodedText decoded = DecodeCharacterReferences("u(&quot;&eacute;)", 10);
  EXPECT_EQ(decoded.text, "u(\"\xC3\xA9)");
  EXPECT_EQ(decoded.rawOffset, (std::vector<std::size_t>{10, 11, 12, 18, 18, 26, 27}));
}

// The lean decoding of a large srcdoc keeps only the text and puts chosen
// positions back afterwards: each must land where the full way back says,
// given in any order and more than once.
TEST(DecodeCharacterReferences, TextAloneAndPositionsPutBackAgreeWithTheWholeWayBack) {
  for (const std::string raw : {"", "plain", "u(&quot;&eacute;)", "&amp;&lt;&#x41;&#65&fjlig;x", "a&b &copy=1 &ampx&",
                                "&NotEqualTilde;&#0;&#x110000;&#x80;end"}) {
    SCOPED_TRACE(raw);
    const DecodedText whole = DecodeCharacterReferences(raw, 7);
    EXPECT_EQ(DecodedCharacterReferences(raw), whole.text);
    std::vector<std::size_t> positions;
    for (std::size_t at = whole.text.size() + 1; at-- > 0;) positions.push_back(at);
    positions.push_back(whole.text.size() / 2);
    std::vector<std::size_t> putBack = positions;
    std::vector<std::size_t*> pointers;
    for (std::size_t& position : putBack) pointers.push_back(&position);
    PutBackInRaw(raw, 7, pointers);
    for (std::size_t i = 0; i < positions.size(); ++i) EXPECT_EQ(putBack[i], whole.rawOffset[positions[i]]);
  }
}

struct WriteCase {
  const char* name;
  std::string value;
  ValueSyntax syntax;
  std::string expected;
};

// A new value is written so that its place reads it back as the same address
// and the document stays valid.
TEST(WrittenForSyntax, EscapesTheValueForItsPlace) {
  const std::vector<WriteCase> cases = {
      {"double-quoted attribute", "http://h/a.php?x=1&y='2'", kDoubleQuoted, "http://h/a.php?x=1&amp;y='2'"},
      {"single-quoted attribute", "http://h/a.php?x=1&y='2'", {'\'', 0, 0}, "http://h/a.php?x=1&amp;y=&#39;2&#39;"},
      {"bare attribute", "http://h/a?x=1&y=\"<2>\"", {' ', 0, 0}, "http://h/a?x=1&amp;y=&quot;&#60;2&#62;&quot;"},
      {"beyond ASCII and spaces percent-encoded", "d/\xE5\x9B\xBE a.png", kDoubleQuoted, "d/%E5%9B%BE%20a.png"},
      {"bare url() of a style block", "http://h/a(1).png", kStyleBlock, "http://h/a\\(1\\).png"},
      {"quoted url() of a style attribute", "http://h/a.png?x=1&y=\"", {'"', '"', 0},
       "http://h/a.png?x=1&amp;y=\\&quot;"},
      {"script string", "d/it's.png", kScript, "d/it\\'s.png"},
      {"script string that would end its <script>", "d/a.png#</Script><b>\\", kScript,
       "d/a.png#<\\/Script><b>\\\\"},
      {"template literal", "d/a.png#${x}`", {0, 0, '`'}, "d/a.png#\\${x}\\`"},
      {"script string in an event attribute", "d/a.png#'\"</script", {'"', 0, '\''},
       "d/a.png#\\'&quot;<\\/script"},
  };
  for (const WriteCase& row : cases) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(WrittenForSyntax(row.value, row.syntax), row.expected);
  }
}

// What is written into CSS reads back as the same value, whatever quote,
// bracket or backslash it holds, in a stylesheet and in a style attribute.
TEST(WrittenForSyntax, ReadsBackAsItselfInCss) {
  const std::vector<std::string> values = {"indexdata/a(1).png", "d/it's\"x\".png", "d\\e.png",
                                           "http://h/x.css?q=1&y=2#f"};
  const std::vector<ValueSyntax> places = {kStyleBlock, {0, '"', 0}, {0, '\'', 0}, {'"', ')', 0}, {'\'', '"', 0}};
  for (const std::string& value : values) {
    for (const ValueSyntax& place : places) {
      const std::string written = WrittenForSyntax(value, place);
      EXPECT_EQ(ReadValue(written, place, Charset::Utf8), value) << written;
    }
  }
}

}  // namespace
}  // namespace lumivex
