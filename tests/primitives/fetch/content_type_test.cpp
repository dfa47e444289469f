/*
 * Checks ParseContentType against a table of header values, each row giving the input and the
 * expected MIME type and charset, both compared as Text. The rows fix the parsing rules.
 * Surrounding white space and a trailing CR LF are dropped. The type is lowercased while the
 * charset keeps its case. Quotes and backslash escapes are removed from a quoted value. The first
 * charset parameter with a value wins, its name matched in any case. Anything that is not a
 * token/token pair yields two empty fields.
 */
#include "primitives/fetch/content_type.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/printers.h"

namespace lumivex {
namespace {

TEST(ContentType, MimeTypeAndCharsetOfAHeaderValue) {
  struct Case {
    std::string value;
    const char* mimeType;
    const char* charset;
  };
  // The quoted rows show the escapes: the quoted value a\"b\\c comes out as a"b\c, an unterminated
  // quote runs to the end of the value, and a backslash with nothing after it is kept.
  const std::vector<Case> cases = {
      {"text/html", "text/html", ""},
      {"Text/HTML; Charset=GBK", "text/html", "GBK"},
      {"  text/css ;charset=utf-8  ", "text/css", "utf-8"},
      {"\ttext/html\r\n", "text/html", ""},
      {"text/html; charset=\"gb2312\"", "text/html", "gb2312"},
      {"text/html; charset=\"a\\\"b\\\\c\"", "text/html", "a\"b\\c"},
      {"text/html; charset=\"utf-8\" trailing; x=y", "text/html", "utf-8"},
      {"text/html; charset=\"unterminated", "text/html", "unterminated"},
      {"text/html; charset=\"ends in a backslash\\", "text/html", "ends in a backslash\\"},
      {"text/html; q=1; CHARSET=big5; charset=utf-8", "text/html", "big5"},
      {"text/html;;; charset=utf-8", "text/html", "utf-8"},
      {"text/html; charset=; charset=utf-8", "text/html", "utf-8"},      // an empty value is skipped
      {"text/html; charset=\"\"; charset=utf-8", "text/html", ""},       // an empty quoted one counts
      {"text/html; charset =utf-8", "text/html", ""},                    // no white space before "="
      {"text/html; charset= utf-8", "text/html", " utf-8"},              // nor after: kept as written
      {"text/html; xcharset=utf-8", "text/html", ""},
      {"text/html; charset", "text/html", ""},
      {"text/html; charset=utf-8 ", "text/html", "utf-8"},
      {"application/xhtml+xml;charset=ISO-8859-1", "application/xhtml+xml", "ISO-8859-1"},
      {"image/svg+xml", "image/svg+xml", ""},
      // Values that are no MIME type give nothing, not even a charset.
      {"", "", ""},
      {"   ", "", ""},
      {"text", "", ""},
      {"text/", "", ""},
      {"/html", "", ""},
      {"text /html", "", ""},
      {"text/ht ml; charset=utf-8", "", ""},
      {"te(x)t/html", "", ""},
      {"text/html\x01", "", ""},
      {"; charset=utf-8", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    const ContentType parsed = ParseContentType(c.value);
    EXPECT_EQ(parsed.mimeType, Text(c.mimeType));
    EXPECT_EQ(parsed.charset, Text(c.charset));
  }
}

}  // namespace
}  // namespace lumivex
