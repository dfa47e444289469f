// Finding a byte string in a longer one, optionally with A-Z folded to a-z.
//
// The searches of text_search.cpp ask this for every byte position where the
// sought bytes occur and then keep the positions that start a character unit.
// It knows nothing of units.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace lumivex {

// Steps through the occurrences of `needle` in `hay`, overlapping ones
// included. Candidates are picked by a vectorised test of the first and the
// last byte and then compared whole. Comparing costs at most about twice the
// haystack's length in total; beyond that the searcher switches to a
// Knuth-Morris-Pratt scan, so every sequence of calls with rising `from` stays
// linear in the haystack whatever the bytes.
class ByteSearcher {
 public:
  static constexpr std::size_t kNone = std::string_view::npos;

  // `hay` and `needle` must outlive the searcher; `needle` must not be empty.
  ByteSearcher(std::string_view hay, std::string_view needle, bool fold);
  // The same with the comparing allowance given (tests use 0 to force the
  // Knuth-Morris-Pratt scan from the first call).
  ByteSearcher(std::string_view hay, std::string_view needle, bool fold, std::size_t allowance);

  // Start of the first occurrence at or after `from`, or kNone. Successive
  // calls are expected with `from` not decreasing.
  std::size_t Next(std::size_t from);

 private:
  std::size_t NextFiltered(std::size_t from);
  std::size_t NextByTable(std::size_t from);
  bool SameMiddle(std::size_t at);
  void BuildTable();

  std::string_view hay_;
  std::string_view needle_;
  bool fold_;
  std::string folded_needle_;
  // Candidate test: (byte | or) == want, for the first and the last byte; the
  // "or" is 0x20 for a letter under folding and 0 otherwise.
  unsigned char first_or_ = 0;
  unsigned char first_want_ = 0;
  unsigned char last_or_ = 0;
  unsigned char last_want_ = 0;

  std::size_t allowance_;
  std::size_t spent_ = 0;
  bool by_table_ = false;

  // Knuth-Morris-Pratt state: the longest proper border of each needle prefix,
  // where the scan stands, how much of the needle matches there, and where
  // the scan began (positions from there to pos_ - matched_ hold no match).
  std::vector<std::size_t> border_;
  std::size_t origin_ = 0;
  std::size_t pos_ = 0;
  std::size_t matched_ = 0;
};

}  // namespace lumivex
