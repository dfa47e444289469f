// A value read as a browser reads it before it takes it for an address.
#pragma once

#include <string>
#include <string_view>

#include "grab/scan/character_references.h"
#include "grab/scan/reference_site.h"
#include "primitives/text/charset_conversion.h"

namespace lumivex {

// The raw text of a piece of a document in UTF-8: GBK converted, UTF-8 as it
// is; then, within an HTML attribute, its character references decoded. Each
// byte maps back to its raw offset (plus `offset`).
DecodedText ReadDocumentText(std::string_view raw, std::size_t offset, Charset charset, bool inAttribute);

// The value standing as `raw` where `syntax` says, as the address it names:
// ReadDocumentText, then in CSS its escapes decoded (DecodeCssEscapes), then
// tab, CR and LF removed and white space trimmed.
std::string ReadValue(std::string_view raw, const ValueSyntax& syntax, Charset charset);

// `value` (a link or an address, in UTF-8) written where `syntax` says so that
// it reads back as itself: bytes of 0x80 and above, controls and spaces
// percent-encoded (safe in any charset); then escaped for the CSS string,
// url() or script string (JsStringBody) it stands in ("\" before the quote
// and "\" in CSS; in a bare url() also before both quotes and brackets), then
// for the HTML
// attribute.
std::string WrittenForSyntax(std::string_view value, const ValueSyntax& syntax);

}  // namespace lumivex
