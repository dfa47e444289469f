#include "cli/byte_count.h"

#include <charconv>
#include <limits>

#include "primitives/text/ascii.h"

namespace lumivex::cli {
namespace {

// The power of two a suffix stands for; 0 for no suffix, nothing for an unknown one.
std::optional<int> SuffixShift(char suffix) {
  switch (suffix) {
    case 'k': case 'K': return 10;
    case 'm': case 'M': return 20;
    case 'g': case 'G': return 30;
    default: return std::nullopt;
  }
}

}  // namespace

std::optional<std::uint64_t> ParseByteCount(std::string_view text) {
  int shift = 0;
  if (!text.empty() && !ascii::IsDigit(text.back())) {
    const std::optional<int> suffixShift = SuffixShift(text.back());
    if (!suffixShift) return std::nullopt;
    shift = *suffixShift;
    text.remove_suffix(1);
  }
  // from_chars would take a leading "-" or "+"; a count is digits only.
  if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos) {
    return std::nullopt;
  }
  std::uint64_t count = 0;
  const auto [stop, error] = std::from_chars(text.data(), text.data() + text.size(), count);
  if (error != std::errc() || stop != text.data() + text.size() || count == 0) return std::nullopt;
  if (count > (std::numeric_limits<std::uint64_t>::max() >> shift)) return std::nullopt;
  return count << shift;
}

}  // namespace lumivex::cli
