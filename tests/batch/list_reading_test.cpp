// Reading a batch's list, splitting it into shards, and naming its pages.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "batch/address_list.h"
#include "batch/batch_run.h"
#include "batch/page_name.h"
#include "batch/shard.h"
#include "cli/exit_status.h"

namespace lumivex::batch {
namespace {

std::vector<ListLine> ReadAll(const std::string& text, Shard shard = {}) {
  std::istringstream lines(text);
  AddressList list(lines, shard);
  std::vector<ListLine> read;
  while (std::optional<ListLine> line = list.Next()) read.push_back(*line);
  return read;
}

// Blank lines and comments are passed over; every other line is an address
// or a mistake, reported with its own line number (CR LF lists included).
TEST(AddressList, GivesAddressesAndMistakesWithTheirLineNumbers) {
  const std::string list =
      "# pages of the week\r\n"
      "http://a.test/one.html\r\n"
      "\r\n"
      "   \t\n"
      "  b.test/two.html  \n"
      "  # an indented comment\n"
      "ftp://c.test/file\n"
      "http://d.test/with space\n"
      "HTTPS://e.test/\n"
      "mailto:someone@f.test\n"
      "g.test:8080/port\n"
      "http:///nohost\n"
      "http://h.test/a\x01" "b\n"
      "http://i.test/last";  // no line end
  struct Expected {
    long number;
    const char* address;  // empty for a mistake
  };
  const std::vector<Expected> expected = {
      {2, "http://a.test/one.html"}, {5, "http://b.test/two.html"}, {7, ""},  {8, ""},
      {9, "HTTPS://e.test/"},        {10, ""},                      {11, "http://g.test:8080/port"},
      {12, ""},                      {13, ""},                      {14, "http://i.test/last"},
  };
  const std::vector<ListLine> read = ReadAll(list);
  ASSERT_EQ(read.size(), expected.size());
  for (std::size_t i = 0; i < read.size(); ++i) {
    SCOPED_TRACE(read[i].number);
    EXPECT_EQ(read[i].number, expected[i].number);
    EXPECT_EQ(read[i].address.str(), expected[i].address);
    EXPECT_EQ(read[i].problem.empty(), *expected[i].address != '\0') << read[i].problem;
  }
}

TEST(Shard, ReadsKOfN) {
  struct Case {
    const char* text;
    bool valid;
    int number;
    int count;
  };
  const Case cases[] = {
      {"1/1", true, 1, 1}, {"3/3", true, 3, 3}, {"2/10", true, 2, 10},
      {"0/3", false, 0, 0},  {"4/3", false, 0, 0},  {"1/0", false, 0, 0},
      {"-1/3", false, 0, 0}, {"1/3x", false, 0, 0}, {"1", false, 0, 0},
      {"/3", false, 0, 0},   {"1/", false, 0, 0},   {"1/100001", false, 0, 0},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.text);
    const std::optional<Shard> shard = ParseShard(row.text);
    ASSERT_EQ(shard.has_value(), row.valid);
    if (!row.valid) continue;
    EXPECT_EQ(shard->number, row.number);
    EXPECT_EQ(shard->count, row.count);
  }
}

// Every address of a list lands in exactly one of N shards, by the FNV-1a
// 64 hash of its text as written; bad lines are reported by every shard.
TEST(Shard, SplitsAListSoThatEachAddressIsInOneShard) {
  std::string list = "not a url\n";
  std::vector<std::string> addresses;
  for (int i = 0; i < 300; ++i) {
    addresses.push_back("http://s.test/page" + std::to_string(i) + ".html");
    list += addresses.back() + "\n";
  }
  std::multiset<std::string> taken;
  for (int k = 1; k <= 3; ++k) {
    const std::vector<ListLine> read = ReadAll(list, Shard{k, 3});
    ASSERT_FALSE(read.empty());
    EXPECT_FALSE(read.front().problem.empty());
    long inShard = 0;
    for (const ListLine& line : read) {
      if (line.address.empty()) continue;
      taken.insert(line.address.str());
      EXPECT_TRUE(ShardHolds(Shard{k, 3}, line.address.view()));
      ++inShard;
    }
    EXPECT_GT(inShard, 50) << "shard " << k << " of 3 took " << inShard << " of 300";
  }
  EXPECT_EQ(taken, std::multiset<std::string>(addresses.begin(), addresses.end()));
  // The published FNV-1a 64 value of "a" is 0xaf63dc4c8601ec8c, 1 mod 3:
  // the second shard's, on every machine.
  EXPECT_TRUE(ShardHolds(Shard{2, 3}, "a"));
  EXPECT_FALSE(ShardHolds(Shard{1, 3}, "a"));
}

TEST(Shard, PutsItsNumberIntoTheFolder) {
  EXPECT_EQ(WithShardNumber("out-%K/", Shard{3, 4}), "out-3/");
  EXPECT_EQ(WithShardNumber("%K/x%K", Shard{12, 20}), "12/x12");
  EXPECT_EQ(WithShardNumber("plain/", Shard{2, 2}), "plain/");
}

// A page's name comes from its address alone: readable, ending in ".html",
// within the name limit, and different for every address, however alike.
TEST(PageFileName, IsReadableUniqueAndWithinTheLimit) {
  const std::vector<std::string> addresses = {
      "http://n.test/news/a.php?id=3", "http://n.test/news/a.php?id=4", "http://n.test/news/A.php?id=3",
      "http://n.test/",                "http://m.test:8080/",           "http://n.test/news/",
      "https://n.test/news/a.php?id=3", "http://n.test/" + std::string(500, 'x') + ".html",
  };
  std::set<std::string> names;
  for (const std::string& address : addresses) {
    SCOPED_TRACE(address);
    const std::string name = PageFileName(Text(address.c_str())).str();
    EXPECT_TRUE(name.ends_with(".html")) << name;
    EXPECT_LE(name.size(), 200u);
    EXPECT_EQ(name.find('/'), std::string::npos);
    EXPECT_EQ(PageFileName(Text(address.c_str())).str(), name);
    EXPECT_TRUE(names.insert(name).second) << name << " given twice";
  }
  EXPECT_TRUE(PageFileName("http://n.test/news/a.php?id=3").str().starts_with("newsa_id=3.php-")) << PageFileName("http://n.test/news/a.php?id=3").str();
  EXPECT_TRUE(PageFileName("http://m.test:8080/").str().starts_with("m.test_8080-"));
}

TEST(BatchExitStatus, IsTheWorstOfThePages) {
  using cli::kExitAllSaved, cli::kExitPageNotSaved, cli::kExitResourceFailed;
  struct Case {
    std::vector<int> pages;
    int expected;
  };
  const Case cases[] = {
      {{}, kExitAllSaved},
      {{kExitAllSaved, kExitAllSaved}, kExitAllSaved},
      {{kExitAllSaved, kExitResourceFailed, kExitAllSaved}, kExitResourceFailed},
      {{kExitResourceFailed, kExitPageNotSaved, kExitResourceFailed}, kExitPageNotSaved},
      {{kExitPageNotSaved, kExitAllSaved}, kExitPageNotSaved},
  };
  for (const Case& row : cases) {
    int worst = kExitAllSaved;
    for (const int status : row.pages) worst = WorseExitStatus(worst, status);
    EXPECT_EQ(worst, row.expected);
  }
}

}  // namespace
}  // namespace lumivex::batch
