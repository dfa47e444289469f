// Values written into JavaScript and JSON strings must stay one string with
// that value, wherever the string stands (a module, a <script> element).
#include "grab/scan/js_string.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "grab/modules/import_map.h"
#include "grab/scan/module_lexer.h"

namespace lumivex {
namespace {

using Kind = ModuleTokenKind;

// These values are meant to break out of a quoted string. They include every quote kind,
// backslashes (one of them at the very end), line ends, the two three-byte sequences the tests
// later forbid in output, closing script tags in mixed case, HTML comment openers, template
// substitutions, control bytes with an embedded NUL, and malformed UTF-8.
const std::vector<std::string> kHostileValues = {
    "",
    "it's",
    "say \"hi\"",
    "back`tick",
    "a\\b",
    "\\'",
    "ends in a backslash\\",
    "x'+(window.__pwned=1)+'",
    "x\"+(window.__pwned=1)+\"",
    "line\nbreak",
    "cr\rlf\r\n",
    "line\xE2\x80\xA8separator",
    "paragraph\xE2\x80\xA9separator",
    "</script><script>window.__pwned=1</script>",
    "</SCRIPT >",
    "<!--<script>",
    "${window.__pwned=1}",
    "$ $$ {} $",
    std::string("nul\0byte\x01\x1F\x7F", 13),
    "\xC3\xA9\xE6\xBC\xA2\xF0\x9F\x98\x80 and a lone \x80 byte",
    // 0xE2 that starts neither separator, and one cut short at the end.
    "\xE2\x82\xAC euro, \xE2\x80 cut, \xE2",
};

// These are the three JavaScript string delimiters. A backtick body is lexed as a template rather
// than a string.
const std::vector<char> kQuotes = {'\'', '"', '`'};

// The copy is lowercased byte by byte through unsigned char, so bytes above 0x7F never reach
// tolower as negative values. The needle must already be lowercase, so this finds a closing script
// tag written in any case.
bool HasFolded(std::string text, std::string_view lowered) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text.find(lowered) != std::string::npos;
}

// For every quote and every value, the body must decode back to the value and lex as exactly one
// string between "=" and ";". An escape that leaked would split or merge tokens and change the
// kind list.
TEST(JsStringBody, HostileValuesStayOneStringThatReadsBackAsThemselves) {
  for (const char quote : kQuotes) {
    for (const std::string& value : kHostileValues) {
      SCOPED_TRACE(std::string("quote ") + quote + ", value " + value);
      const std::string body = JsStringBody(value, quote);
      EXPECT_EQ(JsStringValue(body, quote), value) << body;
      // Read by the lexer, the statement keeps its shape: one string between two punctuators.
      const std::string code = "x = " + std::string(1, quote) + body + quote + ";";
      EXPECT_EQ(ModuleTokenKinds(code),
                (std::vector<Kind>{Kind::Name, Kind::Punct, quote == '`' ? Kind::Template : Kind::String, Kind::Punct}))
          << code;
      // Nothing that ends a line of code or the <script> element it stands in.
      EXPECT_EQ(body.find_first_of("\n\r"), std::string::npos) << body;
      EXPECT_EQ(body.find("\xE2\x80\xA8"), std::string::npos) << body;
      EXPECT_EQ(body.find("\xE2\x80\xA9"), std::string::npos) << body;
      EXPECT_FALSE(HasFolded(body, "</script")) << body;
      EXPECT_EQ(body.find("<!--"), std::string::npos) << body;
    }
  }
}

// Escaping is minimal: dots, query, fragment, percent escapes and valid non-ASCII UTF-8 come back
// byte for byte under all three quotes.
TEST(JsStringBody, LeavesOrdinaryAddressesAsTheyAre) {
  for (const char quote : kQuotes) {
    EXPECT_EQ(JsStringBody("./data/main.js?v=1#top", quote), "./data/main.js?v=1#top");
    EXPECT_EQ(JsStringBody("http://127.0.0.1:8080/a%20b/\xE6\xBC\xA2.js", quote),
              "http://127.0.0.1:8080/a%20b/\xE6\xBC\xA2.js");
  }
}

TEST(JsStringValue, DecodesEveryEscapeAndRefusesWhatModulesMayNotHold) {
  struct Case {
    const char* body;
    char quote;
    std::optional<std::string> value;
  };
  const std::vector<Case> cases = {
      {R"(\n\t\r\b\f\v)", '"', "\n\t\r\b\f\v"},
      {R"(\x41\x2e\xe9)", '\'', "A.\xC3\xA9"},
      {R"(\u0041\u6f22)", '\'', "A\xE6\xBC\xA2"},
      {R"(\uD83D\uDE00 \u{1F600} \u{41})", '"', "\xF0\x9F\x98\x80 \xF0\x9F\x98\x80 A"},
      {R"(\'\"\\\/\a\$\{)", '\'', "'\"\\/a${"},
      {"a\\\nb\\\r\nc\\\rd\\\xE2\x80\xA8" "e", '"', "abcde"},
      {"\\0", '"', std::string(1, '\0')},
      {"a\r\nb\rc", '`', "a\nb\nc"},
      {"\xC3\xA9\\\xC3\xA9", '"', "\xC3\xA9\xC3\xA9"},
      {R"(\1)", '"', std::nullopt},
      {R"(\08)", '"', std::nullopt},
      {R"(\8)", '\'', std::nullopt},
      {R"(\x4)", '"', std::nullopt},
      {R"(\u12G4)", '"', std::nullopt},
      {R"(\u{110000})", '"', std::nullopt},
      {R"(\u{})", '"', std::nullopt},
      {R"(\uD83D)", '"', std::nullopt},
      {R"(\uDE00)", '"', std::nullopt},
      {R"(\uD83D\u0041)", '"', std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    EXPECT_EQ(JsStringValue(c.body, c.quote), c.value);
  }
}

// JsonString must give a quoted literal that ReadImportMap accepts both as a key and as a value.
// The literal must hold no angle brackets or line ends. With its quotes stripped, its text must
// also decode as a double-quoted JavaScript string body.
TEST(JsonString, HostileValuesReadBackFromAnImportMapAndStayInTheirScript) {
  for (const std::string& value : kHostileValues) {
    SCOPED_TRACE(value);
    const std::string json = JsonString(value);
    EXPECT_EQ(ReadImportMap("{\"imports\":{" + json + ":" + json + "}}"), (ImportEntries{{value, value}})) << json;
    EXPECT_EQ(json.find_first_of("<>\n\r"), std::string::npos) << json;
    EXPECT_EQ(json.find("\xE2\x80\xA8"), std::string::npos) << json;
    EXPECT_EQ(json.find("\xE2\x80\xA9"), std::string::npos) << json;
    // The same text is one JavaScript string, as the copy's script reads it.
    EXPECT_EQ(ModuleTokenKinds("x = " + json + ";"), (std::vector<Kind>{Kind::Name, Kind::Punct, Kind::String, Kind::Punct}));
    // substr drops the first and last byte, which are the surrounding double quotes, leaving only
    // the body that JsStringValue expects.
    EXPECT_EQ(JsStringValue(std::string_view(json).substr(1, json.size() - 2), '"'), value);
  }
}

}  // namespace
}  // namespace lumivex
