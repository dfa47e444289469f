// The validators file is input from disk: what does not parse, and any name
// that would lead out of the data folder, is skipped.
#include "grab/run/copy_validators.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "support/temp_dir.h"

namespace lumivex {
namespace {

constexpr const char* kPage = "http://127.0.0.1:8/page.html";

std::string Line(const std::string& address, const std::string& name, const std::string& etag = "\"e\"",
                 const std::string& lastModified = "") {
  return "file\t" + address + "\t" + name + "\t" + etag + "\t" + lastModified + "\timage/png\n";
}

TEST(CopyValidatorsTest, ReadingSkipsWhatCannotBeTrusted) {
  const std::string head = std::string("lumivex-validators 1\npage\t") + kPage + "\n";
  const std::string good = Line("http://127.0.0.1:8/a.png", "a.png");
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::string> names;  // the local names read
  };
  const Case cases[] = {
      {"a good line", head + good, {"a.png"}},
      {"CR LF line ends", "lumivex-validators 1\r\npage\t" + std::string(kPage) + "\r\n" + good, {"a.png"}},
      {"no first line of ours", "page\t" + std::string(kPage) + "\n" + good, {}},
      {"another page's file", "lumivex-validators 1\npage\thttp://127.0.0.1:8/other.html\n" + good, {}},
      {"no page line", "lumivex-validators 1\n" + good, {}},
      {"names leading out or hidden",
       head + Line("http://h/1", "../secret") + Line("http://h/2", "sub/x.png") + Line("http://h/3", "..") +
           Line("http://h/4", ".lumivex-x.part") + Line("http://h/5", "") + Line("http://h/6", "lumivex-validators.txt") +
           good,
       {"a.png"}},
      {"no validator at all", head + Line("http://h/1", "b.png", "", "") + good, {"a.png"}},
      {"a Last-Modified alone is enough", head + Line("http://h/1", "b.png", "", "Wed, 21 Oct 2015 07:28:00 GMT"),
       {"b.png"}},
      {"an address that is not fetched", head + Line("file:///etc/passwd", "c.png") + Line("javascript:x", "d.png"), {}},
      {"too few or too many fields", head + "file\thttp://h/1\tb.png\t\"e\"\n" + good.substr(0, good.size() - 1) + "\textra\n",
       {}},
      {"an unknown kind of line", head + "dir\thttp://h/1\tb.png\t\"e\"\t\t\n" + good, {"a.png"}},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    std::vector<std::string> names;
    for (const StoredAnswer& answer : ReadValidatorsText(row.text, kPage)) names.push_back(answer.localName.str());
    EXPECT_EQ(names, row.names);
  }
}

TEST(CopyValidatorsTest, WrittenFileReadsBackAndValuesThatBreakALineAreLeftOut) {
  const std::vector<StoredAnswer> answers = {
      {"http://h/a.png", "a.png", "W/\"x y\"", "Wed, 21 Oct 2015 07:28:00 GMT", "image/png"},
      {"http://h/b.png", "b.png", "\"tab\there\"", "", "image/png"},
      {"http://h/c.png", "c.png", "", "Thu, 22 Oct 2015 07:28:00 GMT", ""},
  };
  const std::vector<StoredAnswer> read = ReadValidatorsText(ValidatorsText(kPage, answers), kPage);
  ASSERT_EQ(read.size(), 2u);
  for (const auto& [got, want] : {std::pair{read[0], answers[0]}, std::pair{read[1], answers[2]}}) {
    EXPECT_EQ(got.address, want.address);
    EXPECT_EQ(got.localName, want.localName);
    EXPECT_EQ(got.etag, want.etag);
    EXPECT_EQ(got.lastModified, want.lastModified);
    EXPECT_EQ(got.contentType, want.contentType);
  }
}

// A 304 brings the earlier file only when it is a real file of the earlier
// data folder; a symbolic link planted there is not followed.
TEST(CopyValidatorsTest, KeepsOnlyRealFilesOfTheEarlierFolder) {
  test::TempDir earlier;
  test::TempDir staged;
  earlier.Write("a.png", "EARLIER");
  earlier.Write("outside.txt", "SECRET");
  ASSERT_EQ(::symlink(earlier.File("outside.txt").c_str(), earlier.File("link.png").c_str()), 0);
  const std::vector<StoredAnswer> answers = {{"http://h/a.png", "a.png", "\"a\"", "", "image/png"},
                                             {"http://h/link.png", "link.png", "\"l\"", "", "image/png"},
                                             {"http://h/gone.png", "gone.png", "\"g\"", "", "image/png"}};
  earlier.Write("lumivex-validators.txt", ValidatorsText(kPage, answers));

  CopyValidators validators;
  validators.ReadEarlier(Text::FromBytesUpToZero(earlier.path() + "/"), kPage);
  EXPECT_EQ(validators.ConditionsFor("http://h/a.png"), std::vector<std::string>{"If-None-Match: \"a\""});
  EXPECT_TRUE(validators.ConditionsFor("http://h/other.png").empty());

  struct Case {
    std::string key;
    bool kept;
  };
  for (const Case& row : {Case{"http://h/a.png", true}, Case{"http://h/link.png", false},
                          Case{"http://h/gone.png", false}, Case{"http://h/never.png", false}}) {
    SCOPED_TRACE(row.key);
    FetchedFile fetched;
    fetched.status = 304;
    EXPECT_EQ(validators.KeepEarlier(row.key, Text::FromBytesUpToZero(staged.path()), fetched), row.kept);
    EXPECT_EQ(fetched.keptFromBefore, row.kept);
    if (row.kept) {
      EXPECT_EQ(test::ReadFileContents(fetched.temporaryPath.str()), "EARLIER");
      EXPECT_EQ(fetched.contentType, "image/png");
      EXPECT_EQ(fetched.etag, "\"a\"");
    } else {
      EXPECT_TRUE(fetched.temporaryPath.empty());
    }
  }
  EXPECT_EQ(validators.unchanged(), 1u);
}

}  // namespace
}  // namespace lumivex
