// The character set a document is read in, chosen in the order browsers take:
// a byte-order mark, the charset of the answer's Content-Type header, the
// document's own declaration (a meta tag, a stylesheet's @charset), then a
// default.
#pragma once

#include <string_view>

#include "primitives/text/charset_conversion.h"
#include "primitives/text/text.h"

namespace lumivex {

// "GBK" when the first charset declaration of a meta tag names gb2312, gbk or
// gb18030; "UTF" for any other value or none.
Text DetectPageCharset(std::string_view page);
inline Text DetectPageCharset(const Text& page) { return DetectPageCharset(page.view()); }

// Where a document's charset came from. Only one from the header is not in
// the saved file, so the copy must declare it.
enum class CharsetSource { byteOrderMark, header, document, fallback };

struct ChosenCharset {
  Charset charset = Charset::Utf8;
  CharsetSource source = CharsetSource::fallback;
};

// A page's or framed document's: its byte-order mark (any is read as UTF-8),
// then the charset of `contentType` (the header's value; gbk, gb2312, gb18030
// and x-gbk are GBK, utf-8 is UTF-8, others are passed over), then its first
// meta declaration, else UTF-8.
ChosenCharset ChoosePageCharset(std::string_view page, const Text& contentType);

// A stylesheet's: its byte-order mark, the header's charset, its @charset,
// else `linkedFrom`, the charset of the document that links it.
ChosenCharset ChooseStylesheetCharset(std::string_view stylesheet, const Text& contentType, Charset linkedFrom);

// Whether a copy, a file with no header, must declare the charset `chosen`
// for it: the header named it, and the file alone would be read otherwise
// (a page that declares nothing is read in the browser's default, a
// stylesheet without @charset in its document's charset).
bool PageCopyMustDeclare(std::string_view page, const ChosenCharset& chosen);
bool StylesheetCopyMustDeclare(std::string_view stylesheet, const ChosenCharset& chosen, Charset linkedFrom);

// The character set a page's text is read in when no header names one: GBK
// for the GB family, else UTF-8.
Charset PageCharset(std::string_view page);

// A stylesheet's when no header names one.
Charset StylesheetCharset(std::string_view stylesheet, Charset linkedFrom);

}  // namespace lumivex
