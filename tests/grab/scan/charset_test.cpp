/*
 * Tests how the charset of a page or stylesheet is chosen, and when a saved copy must declare it.
 * DetectPageCharset finds the first charset declaration in a meta tag and answers "GBK" or "UTF".
 * ChoosePageCharset and ChooseStylesheetCharset weigh a byte-order mark, the Content-Type header
 * and the file's own declaration, and report which one decided as a CharsetSource.
 * PageCopyMustDeclare and StylesheetCopyMustDeclare take that choice and tell whether the saved
 * file, opened alone, would be read in another charset.
 */
#include "grab/scan/charset.h"

#include <gtest/gtest.h>

#include <string>

#include "primitives/text/text_test_support.h"

namespace lumivex {
namespace {

TEST(DetectPageCharset, ReportsTheGbFamilyFromTheFirstDeclaration) {
  struct Case {
    const char* name;
    const char* page;
    const char* expected;
  };
  // Only the first declaration counts, and only inside a finished <meta tag. gb2312, gbk and
  // gb18030, in any case, give "GBK". Any other value gives "UTF", as do an empty value, a value
  // with more letters after it, and no declaration. White space, line breaks included, may stand
  // around the = and after the tag name.
  const Case cases[] = {
      {"content form", R"(<meta http-equiv="Content-Type" content="text/html; charset=gb2312">)",
       "GBK"},
      {"content form in capitals",
       R"(<META HTTP-EQUIV="CONTENT-TYPE" CONTENT="TEXT/HTML; CHARSET=GB2312">)", "GBK"},
      {"content in single quotes", "<meta http-equiv='Content-Type' content='text/html; charset=gb2312'>",
       "GBK"},
      {"content form with gbk", R"(<meta content="text/html; charset=gbk">)", "GBK"},
      {"gb18030", R"(<meta content="text/html; charset=GB18030">)", "GBK"},
      {"utf-8", R"(<meta content="text/html; charset=utf-8">)", "UTF"},
      {"short form, bare", "<meta charset=gb2312>", "GBK"},
      {"short form, double quotes", R"(<meta charset="gb2312">)", "GBK"},
      {"short form, single quotes", "<meta charset='gb2312' />", "GBK"},
      {"short form, self-closing bare", "<meta charset=gbk/>", "GBK"},
      {"spaces around =", R"(<meta charset = "gb2312">)", "GBK"},
      {"line break before =", "<meta charset\n=gb2312>", "GBK"},
      {"value with more after it", "<meta charset=gb2312x>", "UTF"},
      {"empty value", R"(<meta charset="">)", "UTF"},
      {"no charset", R"(<meta name="keywords" content="gb2312">)", "UTF"},
      {"no meta tag", "<html><body>charset=gb2312</body></html>", "UTF"},
      {"empty page (not fetched)", "", "UTF"},
      {"gb2312 first, utf-8 after", "<meta charset=gb2312><meta charset=utf-8>", "GBK"},
      {"utf-8 first, gb2312 after", "<meta charset=utf-8><meta charset=gb2312>", "UTF"},
      {"a word charset declares nothing",
       R"(<meta name="description" content="charset tools"><meta charset="gbk">)", "GBK"},
      {"first declaration within one tag", R"(<meta content="charset; charset=gbk">)", "GBK"},
      {"a line break after meta still makes a meta tag", "<meta\ncharset=gb2312>", "GBK"},
      {"unfinished meta tag", "<meta charset=gb2312", "UTF"},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(DetectPageCharset(Text(row.page)), Text(row.expected));
  }
}

// A stylesheet is read in the charset its @charset names, else in that of
// the page that links it.
TEST(StylesheetCharset, FollowsItsAtCharsetElseThePage) {
  EXPECT_EQ(StylesheetCharset("@charset \"GB2312\";a{}", Charset::Utf8), Charset::Gbk);
  EXPECT_EQ(StylesheetCharset("@charset \"utf-8\";a{}", Charset::Gbk), Charset::Utf8);
  EXPECT_EQ(StylesheetCharset("a{}", Charset::Gbk), Charset::Gbk);
  // The leading space stops the @charset from counting, so the page's Utf8 is kept.
  EXPECT_EQ(StylesheetCharset(" @charset \"gbk\";", Charset::Utf8), Charset::Utf8) << "only at the very start";
}

// The order browsers take: a byte-order mark, then the header's charset (of
// the two read here), then the page's own declaration, then UTF-8. Only a
// header's choice is one the saved file does not hold.
TEST(ChooseCharset, ByteOrderMarkThenHeaderThenDocument) {
  struct Case {
    const char* name;
    const char* contentType;
    std::string page;
    Charset charset;
    CharsetSource source;
  };
  // The header may name the GB family in several spellings, quoted or not. A charset outside the
  // two handled here, such as iso-8859-1, is passed over as if absent, and the meta tag decides. A
  // UTF-8 byte-order mark outranks both the header and the meta tag.
  const Case cases[] = {
      {"header gbk, no meta", "text/html; charset=gbk", "<p>", Charset::Gbk, CharsetSource::header},
      {"header GB2312 quoted", "text/html;charset=\"GB2312\"", "<p>", Charset::Gbk, CharsetSource::header},
      {"header gb18030", "text/html; charset=gb18030", "<p>", Charset::Gbk, CharsetSource::header},
      {"header x-gbk", "text/html; charset=x-gbk", "<p>", Charset::Gbk, CharsetSource::header},
      {"header over meta", "text/html; charset=GBK", "<meta charset=utf-8>", Charset::Gbk, CharsetSource::header},
      {"header utf-8 over meta gbk", "text/html; charset=utf-8", "<meta charset=gbk>", Charset::Utf8,
       CharsetSource::header},
      {"unknown header charset passed over", "text/html; charset=iso-8859-1", "<meta charset=gbk>", Charset::Gbk,
       CharsetSource::document},
      {"no charset in header", "text/html", "<meta charset=gb2312>", Charset::Gbk, CharsetSource::document},
      {"no header", "", "<meta charset=gbk>", Charset::Gbk, CharsetSource::document},
      {"nothing at all", "", "<p>", Charset::Utf8, CharsetSource::fallback},
      {"byte-order mark over header", "text/html; charset=gbk", "\xEF\xBB\xBF<p>", Charset::Utf8,
       CharsetSource::byteOrderMark},
      {"byte-order mark over meta", "", "\xEF\xBB\xBF<meta charset=gbk>", Charset::Utf8,
       CharsetSource::byteOrderMark},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    const ChosenCharset chosen = ChoosePageCharset(row.page, row.contentType);
    EXPECT_EQ(chosen.charset, row.charset);
    EXPECT_EQ(chosen.source, row.source);
  }
}

// A copy declares the header's charset only where its file alone would be
// read in another.
TEST(ChooseCharset, CopyDeclaresOnlyWhatItsFileWouldReadOtherwise) {
  const ChosenCharset gbkHeader{Charset::Gbk, CharsetSource::header};
  // A GBK header with no GBK declaration in the file calls for one. A utf-8 meta tag does not
  // help, since the file alone would then be read as UTF-8.
  EXPECT_TRUE(PageCopyMustDeclare("<p>", gbkHeader));
  EXPECT_TRUE(PageCopyMustDeclare("<meta charset=utf-8>", gbkHeader));
  EXPECT_FALSE(PageCopyMustDeclare("<meta charset=gb2312>", gbkHeader));
  EXPECT_TRUE(PageCopyMustDeclare("<p>", ChosenCharset{Charset::Utf8, CharsetSource::header}))
      << "a page that declares nothing opens from disk in the browser's default";
  // A charset taken from the document is already written in the file, so the copy needs no
  // declaration.
  EXPECT_FALSE(PageCopyMustDeclare("<p>", ChosenCharset{Charset::Gbk, CharsetSource::document}));
  // A stylesheet with no @charset is read in its linking page's charset, so it must declare only
  // when that differs from the header's Gbk.
  EXPECT_TRUE(StylesheetCopyMustDeclare("a{}", gbkHeader, Charset::Utf8));
  EXPECT_FALSE(StylesheetCopyMustDeclare("a{}", gbkHeader, Charset::Gbk));
  // Left in place, the @charset naming utf-8 would win over the page's Gbk and misread the GBK
  // bytes.
  EXPECT_TRUE(StylesheetCopyMustDeclare("@charset \"utf-8\";a{}", gbkHeader, Charset::Gbk));
}

TEST(ChooseCharset, StylesheetTakesHeaderThenAtCharsetThenItsDocument) {
  struct Case {
    const char* contentType;
    std::string stylesheet;
    Charset linkedFrom;
    Charset charset;
    CharsetSource source;
  };
  // A stylesheet's @charset ranks below the header, so the second row keeps the header's Gbk. With
  // neither header nor @charset, the linking page's charset is reported as the fallback.
  const Case cases[] = {
      {"text/css; charset=gbk", "a{}", Charset::Utf8, Charset::Gbk, CharsetSource::header},
      {"text/css; charset=gbk", "@charset \"utf-8\";a{}", Charset::Utf8, Charset::Gbk, CharsetSource::header},
      {"text/css; charset=gbk", "\xEF\xBB\xBF" "a{}", Charset::Gbk, Charset::Utf8, CharsetSource::byteOrderMark},
      {"text/css", "@charset \"gbk\";a{}", Charset::Utf8, Charset::Gbk, CharsetSource::document},
      {"text/css", "a{}", Charset::Gbk, Charset::Gbk, CharsetSource::fallback},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.contentType + std::string(" ") + row.stylesheet);
    const ChosenCharset chosen = ChooseStylesheetCharset(row.stylesheet, row.contentType, row.linkedFrom);
    EXPECT_EQ(chosen.charset, row.charset);
    EXPECT_EQ(chosen.source, row.source);
  }
}

}  // namespace
}  // namespace lumivex
