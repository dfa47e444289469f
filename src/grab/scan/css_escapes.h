// CSS escapes: "\" followed by 1 to 6 hex digits (and one white space after
// them), by a line break, or by any other character standing for itself.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace lumivex {

// A line break of CSS: LF, CR or form feed. One ends a string unfinished.
inline bool IsCssLineBreak(char c) { return c == '\n' || c == '\r' || c == '\f'; }

// Where the escape that begins with the "\" at `at` ends: after its hex
// digits and the one white space they may take (CR LF counting as one), after
// the line break it escapes, or after the one byte it stands for. A "\" at
// the end of the text ends there.
std::size_t CssEscapeEnd(std::string_view css, std::size_t at);

// `css` (UTF-8) with its escapes read as a tokenizer reads them: a hex escape
// becomes its code point (0, a surrogate or one above U+10FFFF: U+FFFD), an
// escaped line break and a "\" at the end disappear, and any other escaped
// character stands for itself.
std::string DecodeCssEscapes(std::string_view css);

}  // namespace lumivex
