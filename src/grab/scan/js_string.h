// Values written into JavaScript and JSON strings, and read out of them.
// Whatever the copy writes between the quotes of a string in code (an
// address, a link, an import map key) must stay one string with that value:
// a quote, a backslash or a line break in it would otherwise end the string
// or change it, and "</script" would end the <script> element the code
// stands in.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace lumivex {

// `value` (UTF-8) as the text between the quotes of a JavaScript string
// enclosed by `quote`: '\'', '"' or '`' (a template literal). Backslashes,
// the quote, line terminators (LF, CR, U+2028, U+2029) and other control
// bytes are escaped; in a template also "${"; everywhere "</script" (in any
// letter case) becomes "<\/script" and "<!--" becomes "\x3C!--", which the
// HTML parser would read inside a <script> element.
std::string JsStringBody(std::string_view value, char quote);

// The value that the text between the quotes of a JavaScript string stands
// for, its escapes decoded (in UTF-8): \n and the other single letters,
// \xHH, \uHHHH (surrogate pairs joined), \u{H…}, line continuations, and in a
// template literal CR LF and CR read as LF. nullopt when it holds an escape
// that module code may not hold (\1 … \9, \0 before a digit, a lone
// surrogate, a malformed \x or \u): such code is not rewritten.
std::optional<std::string> JsStringValue(std::string_view body, char quote);

// `value` as a JSON string, quotes included, that is also a JavaScript string
// and safe inside a <script> element: "<", ">", "&", control bytes, U+2028
// and U+2029 written as \uXXXX.
std::string JsonString(std::string_view value);
// The same written at the end of `out`.
void AppendJsonString(std::string_view value, std::string& out);

}  // namespace lumivex
