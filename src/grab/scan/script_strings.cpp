#include "grab/scan/script_strings.h"

namespace lumivex {
namespace {

constexpr std::size_t kLongestAddress = 2048;

bool LooksLikeAPath(std::string_view inside) {
  if (inside.empty() || inside.size() > kLongestAddress) return false;
  // A backslash rules a piece out, so strings that hold escapes are never recorded.
  if (inside.find_first_of(" \t\r\n\f\\,") != std::string_view::npos) return false;
  return inside.find_first_of("./") != std::string_view::npos;
}

bool Separates(char c) { return c == ',' || c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f'; }

// The pieces of a string between commas and white space that look like a
// path ("a.woff2,a.woff" names two files, "a b.png" is no address but
// "b.png" may be one), as spans counted from `offset`.
void AppendPieces(std::string_view inside, std::size_t offset, char quote, std::vector<ScriptString>& strings) {
  // A string over the limit gives no pieces at all, not even short ones.
  if (inside.size() > kLongestAddress) return;
  std::size_t at = 0;
  while (at < inside.size()) {
    while (at < inside.size() && Separates(inside[at])) ++at;
    const std::size_t start = at;
    while (at < inside.size() && !Separates(inside[at])) ++at;
    if (LooksLikeAPath(inside.substr(start, at - start))) strings.push_back({{offset + start, offset + at}, quote});
  }
}

}  // namespace

std::vector<ScriptString> AddressLikeStrings(std::string_view script, std::size_t offset) {
  std::vector<ScriptString> strings;
  std::size_t at = 0;
  while (at < script.size()) {
    const char c = script[at];
    if (c == '/' && at + 1 < script.size() && script[at + 1] == '/') {
      const std::size_t end = script.find('\n', at);
      at = end == std::string_view::npos ? script.size() : end;
    } else if (c == '/' && at + 1 < script.size() && script[at + 1] == '*') {
      const std::size_t end = script.find("*/", at + 2);
      at = end == std::string_view::npos ? script.size() : end + 2;
    } else if (c == '"' || c == '\'' || c == '`') {
      std::size_t close = at + 1;
      // '…' and "…" stop at a newline and count as unfinished there; `…` may span lines. A
      // backslash skips the next byte, so \" does not close the string.
      while (close < script.size() && script[close] != c && (c == '`' || script[close] != '\n')) {
        close += script[close] == '\\' ? 2 : 1;
      }
      // close can pass the end by one when a backslash is the last byte, which is why this uses >=
      // and not ==.
      if (close >= script.size() || script[close] != c) {
        at = close;
        continue;  // unfinished: nothing to record
      }
      // Traced: script x="a.png" with offset 100 gives at 2, close 8, and a span of 103 to 108.
      AppendPieces(script.substr(at + 1, close - at - 1), offset + at + 1, c, strings);
      at = close + 1;
    } else {
      ++at;
    }
  }
  return strings;
}

}  // namespace lumivex
