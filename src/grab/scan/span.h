// Where a piece stands in a scanned text.
#pragma once

#include <cstddef>
#include <string_view>

namespace lumivex {

// Byte offsets into the scanned text, `end` not included. Offsets are size_t
// throughout scanning and rewriting, so no text is too long to be addressed.
struct Span {
  std::size_t begin = 0;
  std::size_t end = 0;

  std::size_t size() const { return end - begin; }
  std::string_view In(std::string_view text) const { return text.substr(begin, end - begin); }
  friend bool operator==(const Span&, const Span&) = default;
};

}  // namespace lumivex
