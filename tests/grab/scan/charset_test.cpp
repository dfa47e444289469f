#include "grab/scan/charset.h"

#include <gtest/gtest.h>

#include "primitives/text/text_test_support.h"

namespace lumivex {
namespace {

TEST(DetectPageCharset, ReportsTheGbFamilyFromTheFirstDeclaration) {
  struct Case {
    const char* name;
    const char* page;
    const char* expected;
  };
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
  EXPECT_EQ(StylesheetCharset(" @charset \"gbk\";", Charset::Utf8), Charset::Utf8) << "only at the very start";
}

}  // namespace
}  // namespace lumivex
