#include "primitives/text/byte_search.h"

#include <array>
#include <cstring>

#include "primitives/text/ascii.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace lumivex {

namespace {

constexpr std::array<unsigned char, 256> MakeFoldTable() {
  std::array<unsigned char, 256> table{};
  for (int byte = 0; byte < 256; ++byte) {
    table[byte] = static_cast<unsigned char>(ascii::Lower(static_cast<char>(byte)));
  }
  return table;
}
constexpr std::array<unsigned char, 256> kFold = MakeFoldTable();

inline unsigned char Folded(char c) { return kFold[static_cast<unsigned char>(c)]; }

// Under folding a letter is tested as (byte | 0x20) == lower case letter,
// which holds for exactly its two cases; any other byte is tested as itself.
inline void CandidateTest(unsigned char byte, bool fold, unsigned char& or_bits,
                          unsigned char& want) {
  const bool letter = fold && ascii::IsAlpha(static_cast<char>(byte));
  or_bits = letter ? 0x20 : 0;
  want = fold ? kFold[byte] : byte;
}

// Comparing allowance: twice the haystack plus a little, so short texts never
// leave the fast path.
constexpr std::size_t kAllowanceSlack = 4096;

}  // namespace

ByteSearcher::ByteSearcher(std::string_view hay, std::string_view needle, bool fold)
    : ByteSearcher(hay, needle, fold, 2 * hay.size() + kAllowanceSlack) {}

ByteSearcher::ByteSearcher(std::string_view hay, std::string_view needle, bool fold,
                           std::size_t allowance)
    : hay_(hay), needle_(needle), fold_(fold), allowance_(allowance) {
  if (fold_) {
    folded_needle_.reserve(needle_.size());
    for (const char c : needle_) folded_needle_ += static_cast<char>(Folded(c));
  }
  CandidateTest(static_cast<unsigned char>(needle_.front()), fold_, first_or_, first_want_);
  CandidateTest(static_cast<unsigned char>(needle_.back()), fold_, last_or_, last_want_);
  by_table_ = allowance_ == 0;
}

std::size_t ByteSearcher::Next(std::size_t from) {
  if (from >= hay_.size() || hay_.size() - from < needle_.size()) return kNone;
  if (by_table_) return NextByTable(from);
  if (needle_.size() == 1 && first_or_ == 0) {
    const void* found = std::memchr(hay_.data() + from, first_want_, hay_.size() - from);
    return found ? static_cast<std::size_t>(static_cast<const char*>(found) - hay_.data()) : kNone;
  }
  return NextFiltered(from);
}

// The bytes between the first and the last, which the candidate test has
// already passed. Every comparison is charged against the allowance.
bool ByteSearcher::SameMiddle(std::size_t at) {
  const std::size_t n = needle_.size();
  spent_ += n;
  if (spent_ > allowance_) by_table_ = true;
  if (n <= 2) return true;
  const char* bytes = hay_.data() + at;
  if (!fold_) return std::memcmp(bytes + 1, needle_.data() + 1, n - 2) == 0;
  std::size_t k = 1;
#if defined(__SSE2__)
  // Sixteen bytes at a time: A-Z become a-z by adding 0x20 where a byte lies
  // in 'A'..'Z' (tested as a signed compare after moving 'A' to -128).
  const __m128i shift = _mm_set1_epi8(static_cast<char>(0x80 - 'A'));
  const __m128i upper_limit = _mm_set1_epi8(static_cast<char>(-128 + 26));
  const __m128i case_bit = _mm_set1_epi8(0x20);
  for (; k + 16 < n; k += 16) {
    const __m128i hay = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + k));
    const __m128i upper = _mm_cmplt_epi8(_mm_add_epi8(hay, shift), upper_limit);
    const __m128i folded = _mm_or_si128(hay, _mm_and_si128(upper, case_bit));
    const __m128i want =
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(folded_needle_.data() + k));
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(folded, want)) != 0xFFFF) return false;
  }
#endif
  for (; k + 1 < n; ++k) {
    if (Folded(bytes[k]) != static_cast<unsigned char>(folded_needle_[k])) return false;
  }
  return true;
}

std::size_t ByteSearcher::NextFiltered(std::size_t from) {
  const std::size_t n = needle_.size();
  const std::size_t last_start = hay_.size() - n;
  const char* bytes = hay_.data();
  std::size_t i = from;
#if defined(__SSE2__)
  const __m128i first_or = _mm_set1_epi8(static_cast<char>(first_or_));
  const __m128i first_want = _mm_set1_epi8(static_cast<char>(first_want_));
  const __m128i last_or = _mm_set1_epi8(static_cast<char>(last_or_));
  const __m128i last_want = _mm_set1_epi8(static_cast<char>(last_want_));
  // Sixteen candidate starts: do their first and their last bytes pass?
  const auto candidates = [&](std::size_t at) {
    const __m128i firsts = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at));
    const __m128i lasts = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at + n - 1));
    return _mm_and_si128(_mm_cmpeq_epi8(_mm_or_si128(firsts, first_or), first_want),
                         _mm_cmpeq_epi8(_mm_or_si128(lasts, last_or), last_want));
  };
  // Thirty-two at a time while candidates are rare, then the last sixteen.
  while (i + 15 <= last_start) {
    unsigned mask;
    std::size_t step = 16;
    if (i + 31 <= last_start) {
      const __m128i low = candidates(i);
      const __m128i high = candidates(i + 16);
      if (_mm_movemask_epi8(_mm_or_si128(low, high)) == 0) {
        i += 32;
        continue;
      }
      mask = static_cast<unsigned>(_mm_movemask_epi8(low)) |
             (static_cast<unsigned>(_mm_movemask_epi8(high)) << 16);
      step = 32;
    } else {
      mask = static_cast<unsigned>(_mm_movemask_epi8(candidates(i)));
    }
    for (; mask != 0; mask &= mask - 1) {
      const std::size_t at = i + static_cast<std::size_t>(__builtin_ctz(mask));
      if (SameMiddle(at)) return at;
      if (by_table_) return NextByTable(at + 1);
    }
    i += step;
  }
#endif
  for (; i <= last_start; ++i) {
    const auto first = static_cast<unsigned char>(bytes[i]);
    const auto last = static_cast<unsigned char>(bytes[i + n - 1]);
    if ((first | first_or_) != first_want_ || (last | last_or_) != last_want_) continue;
    if (SameMiddle(i)) return i;
    if (by_table_) return NextByTable(i + 1);
  }
  return kNone;
}

void ByteSearcher::BuildTable() {
  const std::string_view needle = fold_ ? std::string_view(folded_needle_) : needle_;
  border_.assign(needle.size(), 0);
  std::size_t k = 0;
  for (std::size_t i = 1; i < needle.size(); ++i) {
    while (k > 0 && needle[i] != needle[k]) k = border_[k - 1];
    if (needle[i] == needle[k]) ++k;
    border_[i] = k;
  }
}

std::size_t ByteSearcher::NextByTable(std::size_t from) {
  if (border_.empty()) {
    BuildTable();
    origin_ = pos_ = from;
    matched_ = 0;
  }
  // Carry on from the last state when nothing from `from` on was passed over
  // unseen; otherwise start afresh at `from`.
  if (from < origin_ || from > pos_ - matched_) {
    origin_ = pos_ = from;
    matched_ = 0;
  }
  const std::string_view needle = fold_ ? std::string_view(folded_needle_) : needle_;
  const std::size_t n = needle.size();
  while (pos_ < hay_.size()) {
    const char c = fold_ ? static_cast<char>(Folded(hay_[pos_])) : hay_[pos_];
    while (matched_ > 0 && c != needle[matched_]) matched_ = border_[matched_ - 1];
    if (c == needle[matched_]) ++matched_;
    ++pos_;
    if (matched_ == n) {
      matched_ = border_[n - 1];
      return pos_ - n;
    }
  }
  return kNone;
}

}  // namespace lumivex
