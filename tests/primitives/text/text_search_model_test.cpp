// The fast searches against the plain model, on generated texts built from
// bytes that make units interesting: ASCII letters in both cases, UTF-8 leads
// and continuation bytes, bytes that lead nothing, GBK leads and the parts of
// both full-width spaces. Texts reach past several 16-byte blocks so that the
// vectorised paths and their scalar tails both take part.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "primitives/text/byte_search.h"
#include "primitives/text/text.h"
#include "primitives/text/text_search_model.h"
#include "primitives/text/text_test_support.h"

namespace lumivex {
namespace {

struct Alphabet {
  const char* name;
  std::string bytes;
};

const std::vector<Alphabet>& Alphabets() {
  static const std::vector<Alphabet> alphabets = {
      {"mixed", "aAbB< \x80\x9F\xAD\xB8\xBF\xC0\xC3\xE3\xE4\xEF\xF0\xF4\xF5\xA1\xB0\xFF"},
      {"two letters", "aA"},
      {"high bytes", "\x80\xB0\xB8\xE4\xA1"},
      {"mostly ASCII", "abcdefgh<>=\" /\xE4\xB8"},
  };
  return alphabets;
}

class Generator {
 public:
  explicit Generator(unsigned seed) : random_(seed) {}

  int Between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }

  std::string Bytes(const std::string& alphabet, int length) {
    std::string out;
    for (int i = 0; i < length; ++i) out += alphabet[Between(0, int(alphabet.size()) - 1)];
    return out;
  }

  // A text joined from whole pieces, so that multi-byte spaces turn up often.
  std::string Joined(const std::vector<std::string>& pieces, int count) {
    std::string out;
    for (int i = 0; i < count; ++i) out += pieces[Between(0, int(pieces.size()) - 1)];
    return out;
  }

  // Half the time a piece of the text itself, so that there is something to find.
  std::string Sought(const std::string& alphabet, const std::string& text) {
    if (!text.empty() && Between(0, 1) == 0) {
      const int at = Between(0, int(text.size()) - 1);
      return text.substr(at, Between(1, std::min(9, int(text.size()) - at)));
    }
    return Bytes(alphabet, Between(1, 4));
  }

 private:
  std::mt19937 random_;
};

constexpr int kRounds = 2500;

// One random text and sought text per round, for every alphabet under both
// code pages; `check` draws whatever else it needs from the same generator.
// Stops at the first fatal failure so that one wrong case is reported once.
struct SearchCase {
  const std::string& alphabet;
  CodePage page;
  std::string text;
  std::string sought;
  Generator& generate;
};

void ForEachSearchCase(unsigned seed, const std::function<void(const SearchCase&)>& check) {
  for (const Alphabet& alphabet : Alphabets()) {
    for (const CodePage page : {CodePage::Utf8, CodePage::DoubleByte}) {
      CodePageGuard guard(page);
      Generator generate(seed);
      for (int round = 0; round < kRounds; ++round) {
        std::string text = generate.Bytes(alphabet.bytes, generate.Between(0, 100));
        std::string sought = generate.Sought(alphabet.bytes, text);
        SCOPED_TRACE(std::string(alphabet.name) + (page == CodePage::Utf8 ? " utf-8" : " gbk") +
                     " text=" + Escaped(text) + " sought=" + Escaped(sought));
        check(SearchCase{alphabet.bytes, page, std::move(text), std::move(sought), generate});
        if (::testing::Test::HasFatalFailure()) return;
      }
    }
  }
}

TEST(TextSearchModel, FindTextAgreesWithTheUnitWalk) {
  ForEachSearchCase(7, [](const SearchCase& c) {
    const int start = c.generate.Between(-2, int(c.text.size()) + 2);
    const bool fold = c.generate.Between(0, 1) == 1;
    SCOPED_TRACE(" start=" + std::to_string(start) + " fold=" + std::to_string(fold));
    const Text t = Text::FromBytesUpToZero(c.text);
    const Text s = Text::FromBytesUpToZero(c.sought);
    ASSERT_EQ(FindText(t, s, start, fold), model::FindText(c.page, c.text, c.sought, start, fold));
    ASSERT_EQ(FindText(t, s, fold), model::FindText(c.page, c.text, c.sought, 1, fold));
  });
}

TEST(TextSearchModel, FindLastTextAgreesWithTheUnitWalk) {
  ForEachSearchCase(11, [](const SearchCase& c) {
    const int start = c.generate.Between(-1, int(c.text.size()) + 2);
    const bool fold = c.generate.Between(0, 1) == 1;
    SCOPED_TRACE(" start=" + std::to_string(start) + " fold=" + std::to_string(fold));
    const Text t = Text::FromBytesUpToZero(c.text);
    const Text s = Text::FromBytesUpToZero(c.sought);
    ASSERT_EQ(FindLastText(t, s, start, fold),
              model::FindLastText(c.page, c.text, c.sought, start, fold));
    ASSERT_EQ(FindLastText(t, s, fold),
              model::FindLastText(c.page, c.text, c.sought, int(c.text.size()) + 1, fold));
  });
}

TEST(TextSearchModel, ReplaceTextAgreesWithTheUnitWalk) {
  ForEachSearchCase(13, [](const SearchCase& c) {
    const std::string replacement = c.generate.Bytes(c.alphabet, c.generate.Between(0, 3));
    const bool caseSensitive = c.generate.Between(0, 1) == 1;
    SCOPED_TRACE(" replacement=" + Escaped(replacement) +
                 " caseSensitive=" + std::to_string(caseSensitive));
    const Text t = Text::FromBytesUpToZero(c.text);
    const Text s = Text::FromBytesUpToZero(c.sought);
    const Text r = Text::FromBytesUpToZero(replacement);
    ASSERT_EQ(ReplaceText(t, s, r, caseSensitive).str(),
              model::ReplaceText(c.page, c.text, c.sought, replacement, 0, caseSensitive));
    ASSERT_EQ(ReplaceText(t, s, r, 1, caseSensitive).str(),
              model::ReplaceText(c.page, c.text, c.sought, replacement, 1, caseSensitive));
  });
}

TEST(TextSpacesModel, RemoveAndTrimAgreeWithTheUnitWalk) {
  const std::vector<std::string> pieces = {
      " ", " ", "\xE3\x80\x80", "\xA1\xA1", "a", "bcdefghijklmnopq", "\t", "\xE3", "\x80",
      "\xA1", "\xE3\x80", "\xE4\xB8\xAD", "\xB0"};
  for (const CodePage page : {CodePage::Utf8, CodePage::DoubleByte}) {
    CodePageGuard guard(page);
    Generator generate(19);
    for (int round = 0; round < kRounds; ++round) {
      const std::string text = generate.Joined(pieces, generate.Between(0, 40));
      SCOPED_TRACE(std::string(page == CodePage::Utf8 ? "utf-8" : "gbk") + " text=" + Escaped(text));
      const Text t = Text::FromBytesUpToZero(text);
      ASSERT_EQ(RemoveSpaces(t).str(), model::RemoveSpaces(page, text));
      ASSERT_EQ(TrimSpaces(t).str(), model::TrimSpaces(page, text));
    }
  }
}

// Every occurrence by brute force, stepping either one byte past each match
// (all occurrences) or past the whole match (as a replacement does).
std::vector<std::size_t> BruteOccurrences(std::string_view hay, std::string_view needle, bool fold,
                                          bool skip_whole) {
  std::vector<std::size_t> found;
  for (std::size_t i = 0; i + needle.size() <= hay.size();) {
    if (model::SameAt(hay, i, needle, fold)) {
      found.push_back(i);
      i += skip_whole ? needle.size() : 1;
    } else {
      ++i;
    }
  }
  return found;
}

std::vector<std::size_t> SearcherOccurrences(ByteSearcher searcher, std::size_t needle_size,
                                             bool skip_whole) {
  std::vector<std::size_t> found;
  for (std::size_t at = searcher.Next(0); at != ByteSearcher::kNone;
       at = searcher.Next(at + (skip_whole ? needle_size : 1))) {
    found.push_back(at);
  }
  return found;
}

// The searcher gives the same occurrences on the vectorised path, on the
// Knuth-Morris-Pratt path, and when it changes from one to the other midway.
TEST(ByteSearcher, EveryPathFindsEveryOccurrence) {
  struct Path {
    const char* name;
    std::size_t allowance;  // 0: table from the start; SIZE_MAX: the default
  };
  const std::vector<Path> paths = {
      {"default", SIZE_MAX}, {"table only", 0}, {"switches early", 5}, {"switches later", 40}};
  Generator generate(17);
  for (int round = 0; round < 4 * kRounds; ++round) {
    const Alphabet& alphabet = Alphabets()[round % Alphabets().size()];
    const std::string hay = generate.Bytes(alphabet.bytes, generate.Between(0, 120));
    const std::string needle = generate.Sought(alphabet.bytes, hay);
    const bool fold = generate.Between(0, 1) == 1;
    for (const bool skip_whole : {false, true}) {
      const auto expected = BruteOccurrences(hay, needle, fold, skip_whole);
      for (const Path& path : paths) {
        SCOPED_TRACE(std::string(path.name) + " hay=" + Escaped(hay) + " needle=" +
                     Escaped(needle) + " fold=" + std::to_string(fold) +
                     " skip_whole=" + std::to_string(skip_whole));
        const ByteSearcher searcher = path.allowance == SIZE_MAX
                                          ? ByteSearcher(hay, needle, fold)
                                          : ByteSearcher(hay, needle, fold, path.allowance);
        ASSERT_EQ(SearcherOccurrences(searcher, needle.size(), skip_whole), expected);
      }
    }
  }
}

}  // namespace
}  // namespace lumivex
