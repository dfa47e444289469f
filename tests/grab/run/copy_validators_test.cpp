// The validators file is input from disk: what does not parse, and any name
// that would lead out of the data folder, is skipped.
#include "grab/run/copy_validators.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "support/temp_dir.h"

namespace lumivex {
namespace {

// The page every validators file here is written for; reading checks the file's page line against
// it.
constexpr const char* kPage = "http://127.0.0.1:8/page.html";

// One "file" line of six tab-separated fields: kind, address, local name, ETag, Last-Modified and
// content type, ending in LF.
std::string Line(const std::string& address, const std::string& name, const std::string& etag = "\"e\"",
                 const std::string& lastModified = "") {
  return "file\t" + address + "\t" + name + "\t" + etag + "\t" + lastModified + "\timage/png\n";
}

TEST(CopyValidatorsTest, ReadingSkipsWhatCannotBeTrusted) {
  // A valid file starts with the version line and the page line; file lines follow.
  const std::string head = std::string("lumivex-validators 1\npage\t") + kPage + "\n";
  const std::string good = Line("http://127.0.0.1:8/a.png", "a.png");
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::string> names;  // the local names read
  };
  // A missing or foreign first line, a missing page line, or a page line for another page rejects
  // the whole file. Other bad lines are skipped one by one. A line needs six fields, an ETag or a
  // Last-Modified, a plain local name and an http address. In the fields case the first line has
  // four fields and the second seven, so neither is read.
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
    // Only local names are compared, in file order.
    for (const StoredAnswer& answer : ReadValidatorsText(row.text, kPage)) names.push_back(answer.localName.str());
    EXPECT_EQ(names, row.names);
  }
}

TEST(CopyValidatorsTest, WrittenFileReadsBackAndValuesThatBreakALineAreLeftOut) {
  // The second ETag holds a tab that would split its line, so ValidatorsText leaves that answer
  // out and only two come back.
  const std::vector<StoredAnswer> answers = {
      {"http://h/a.png", "a.png", "W/\"x y\"", "Wed, 21 Oct 2015 07:28:00 GMT", "image/png"},
      {"http://h/b.png", "b.png", "\"tab\there\"", "", "image/png"},
      {"http://h/c.png", "c.png", "", "Thu, 22 Oct 2015 07:28:00 GMT", ""},
  };
  const std::vector<StoredAnswer> read = ReadValidatorsText(ValidatorsText(kPage, answers), kPage);
  ASSERT_EQ(read.size(), 2u);
  // The two read back match the first and third answers in every field, including the weak ETag
  // with its space.
  for (const auto& [got, want] : {std::pair{read[0], answers[0]}, std::pair{read[1], answers[2]}}) {
    EXPECT_EQ(got.address, want.address);
    EXPECT_EQ(got.localName, want.localName);
    EXPECT_EQ(got.etag, want.etag);
    EXPECT_EQ(got.lastModified, want.lastModified);
    EXPECT_EQ(got.contentType, want.contentType);
  }
}

// A 304 brings the earlier file only when it is a real file of the earlier
// data folder (its as-fetched bytes first); a symbolic link planted there,
// as a file or as the as-fetched folder, is not followed.
TEST(CopyValidatorsTest, KeepsOnlyRealFilesOfTheEarlierFolder) {
  struct Case {
    const char* name;
    bool plantedFolder;  // .lumivex-as-fetched is a link to a folder elsewhere
    std::string key;
    std::string kept;  // empty: nothing kept
  };
  const Case cases[] = {
      {"a file kept as fetched", false, "http://h/a.png", "EARLIER"},
      {"a rewritten file, kept as fetched beside it", false, "http://h/style.css", "AS FETCHED"},
      {"a symbolic link as the file", false, "http://h/link.png", ""},
      {"a file no longer there", false, "http://h/gone.png", ""},
      {"an address never stored", false, "http://h/never.png", ""},
      {"a planted as-fetched folder", true, "http://h/style.css", "REWRITTEN"},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    test::TempDir earlier;
    test::TempDir elsewhere;
    test::TempDir staged;
    // The earlier folder holds a real file, a rewritten stylesheet and a symbolic link to a file
    // elsewhere. Elsewhere holds files that must never be returned.
    earlier.Write("a.png", "EARLIER");
    earlier.Write("style.css", "REWRITTEN");
    elsewhere.Write("outside.txt", "SECRET");
    elsewhere.Write("style.css", "SECRET");
    ASSERT_EQ(::symlink(elsewhere.File("outside.txt").c_str(), earlier.File("link.png").c_str()), 0);
    // The as-fetched folder is either a real folder with the stylesheet as fetched, or a link to
    // elsewhere, which also has a style.css.
    if (row.plantedFolder) {
      ASSERT_EQ(::symlink(elsewhere.path().c_str(), earlier.File(".lumivex-as-fetched").c_str()), 0);
    } else {
      earlier.Write(".lumivex-as-fetched/style.css", "AS FETCHED");
    }
    const std::vector<StoredAnswer> answers = {{"http://h/a.png", "a.png", "\"a\"", "", "image/png"},
                                               {"http://h/style.css", "style.css", "\"s\"", "", "text/css"},
                                               {"http://h/link.png", "link.png", "\"l\"", "", "image/png"},
                                               {"http://h/gone.png", "gone.png", "\"g\"", "", "image/png"}};
    earlier.Write("lumivex-validators.txt", ValidatorsText(kPage, answers));

    CopyValidators validators;
    // ReadEarlier takes the earlier data folder with its trailing slash and reads its validators
    // file for this page.
    validators.ReadEarlier(Text::FromBytesUpToZero(earlier.path() + "/"), kPage);
    // A stored ETag becomes an If-None-Match condition; an address never stored gets none.
    EXPECT_EQ(validators.ConditionsFor("http://h/a.png"), std::vector<std::string>{"If-None-Match: \"a\""});
    EXPECT_TRUE(validators.ConditionsFor("http://h/never.png").empty());

    FetchedFile fetched;
    fetched.status = 304;
    // For a 304 answer, KeepEarlier brings the earlier file for this address into the staging
    // folder when it may.
    const bool kept = validators.KeepEarlier(row.key, Text::FromBytesUpToZero(staged.path()), fetched);
    EXPECT_EQ(kept, !row.kept.empty());
    EXPECT_EQ(fetched.keptFromBefore, kept);
    EXPECT_EQ(validators.unchanged(), kept ? 1u : 0u);
    // When kept, the answer is marked as from before and counted once in unchanged(). It points to
    // a temporary file holding the kept bytes, with their size and a content type; otherwise no
    // temporary path is set.
    if (kept) {
      EXPECT_EQ(test::ReadFileContents(fetched.temporaryPath.str()), row.kept);
      EXPECT_EQ(fetched.size, row.kept.size());
      EXPECT_FALSE(fetched.contentType.empty());
    } else {
      EXPECT_TRUE(fetched.temporaryPath.empty());
    }
  }
}

}  // namespace
}  // namespace lumivex
