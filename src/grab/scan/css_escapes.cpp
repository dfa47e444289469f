#include "grab/scan/css_escapes.h"

#include "primitives/text/ascii.h"
#include "primitives/text/code_points.h"

namespace lumivex {
namespace {

constexpr std::size_t kMaxHexDigits = 6;
constexpr char32_t kReplacement = 0xFFFD;

// After the line break or white space at `at`: CR LF is one.
std::size_t AfterSpace(std::string_view css, std::size_t at) {
  if (css[at] == '\r' && at + 1 < css.size() && css[at + 1] == '\n') return at + 2;
  return at + 1;
}

std::size_t HexDigitsEnd(std::string_view css, std::size_t from) {
  std::size_t end = from;
  while (end < css.size() && end - from < kMaxHexDigits && ascii::HexValue(css[end]) >= 0) ++end;
  return end;
}

// The code point of hex digits; at most 6 of them, so no overflow.
char32_t HexCodePoint(std::string_view digits) {
  char32_t code = 0;
  for (const char c : digits) code = code * 16 + static_cast<char32_t>(ascii::HexValue(c));
  const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
  return code == 0 || surrogate || code > 0x10FFFF ? kReplacement : code;
}

}  // namespace

std::size_t CssEscapeEnd(std::string_view css, std::size_t at) {
  const std::size_t next = at + 1;
  if (next >= css.size()) return css.size();
  const std::size_t digitsEnd = HexDigitsEnd(css, next);
  if (digitsEnd > next) {
    return digitsEnd < css.size() && ascii::IsSpace(css[digitsEnd]) ? AfterSpace(css, digitsEnd) : digitsEnd;
  }
  return IsCssLineBreak(css[next]) ? AfterSpace(css, next) : next + 1;
}

std::string DecodeCssEscapes(std::string_view css) {
  if (css.find('\\') == std::string_view::npos) return std::string(css);
  std::string out;
  out.reserve(css.size());
  for (std::size_t at = 0; at < css.size();) {
    if (css[at] != '\\') {
      out += css[at++];
      continue;
    }
    const std::size_t end = CssEscapeEnd(css, at);
    const std::size_t digitsEnd = HexDigitsEnd(css, at + 1);
    if (digitsEnd > at + 1) {
      AppendUtf8(out, HexCodePoint(css.substr(at + 1, digitsEnd - at - 1)));
    } else if (end > at + 1 && !IsCssLineBreak(css[at + 1])) {
      out += css[at + 1];  // the character itself; a UTF-8 one goes on byte by byte
    }
    at = end;
  }
  return out;
}

}  // namespace lumivex
