/*
 * Replaces a reference only where its neighbouring bytes mark it as a whole value, and copies the
 * untouched stretches between replacements into a new buffer.
 */
#include "grab/rewrite/whole_reference.h"

#include <string_view>

namespace lumivex {
namespace {

constexpr std::string_view kOpeners = "\"'(=, \t\r\n>";
constexpr std::string_view kClosers = "\"'),;?# \t\r\n>";

bool StandsWhole(std::string_view text, std::size_t begin, std::size_t end) {
  const bool openedWell = begin == 0 || kOpeners.find(text[begin - 1]) != std::string_view::npos;
  const bool closedWell = end == text.size() || kClosers.find(text[end]) != std::string_view::npos;
  return openedWell && closedWell;
}

}  // namespace

Text ReplaceWholeReferences(const Text& text, const Text& reference, const Text& replacement) {
  if (reference.empty()) return text;
  const std::string_view source = text.view();
  const std::size_t length = reference.str().size();
  std::string result;
  std::size_t copied = 0;  // bytes of `source` already in `result`
  // FindText takes and returns 1-based positions, with -1 for none, and after a replacement the
  // search resumes past the matched bytes. For a.gif in "banana.gif a.gif", the first hit follows
  // 'n' and is skipped, and the second follows a space and is replaced.
  int position = FindText(text, reference, 1, false);
  while (position != -1) {
    const std::size_t begin = static_cast<std::size_t>(position - 1);
    int next = position + 1;
    if (StandsWhole(source, begin, begin + length)) {
      result.append(source.substr(copied, begin - copied));
      result.append(replacement.view());
      copied = begin + length;
      next = static_cast<int>(copied) + 1;
    }
    position = FindText(text, reference, next, false);
  }
  if (copied == 0) return text;
  result.append(source.substr(copied));
  return Text::FromBytesUpToZero(result);
}

}  // namespace lumivex
