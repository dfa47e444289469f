// Attribute text as a browser reads it: character references decoded, with
// the way back to where each byte stood.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace lumivex {

struct DecodedText {
  std::string text;
  // For each byte of `text`, and one past its end, the offset in the raw text
  // it came from (plus the offset given to the decoder).
  std::vector<std::size_t> rawOffset;
};

// Each byte of `raw` as it stands, at `offset` + its position.
DecodedText Undecoded(std::string_view raw, std::size_t offset);

// The character references of an attribute value decoded as HTML decodes
// them, into UTF-8: every named reference of HTML (the legacy ones also
// without ";", unless "=" or a letter or digit follows, as in "?a=1&copy=2"),
// decimal and hexadecimal ones (0, surrogates and values past U+10FFFF give
// U+FFFD, 0x80 to 0x9F the characters of windows-1252). Any other "&" stays.
// `text` is UTF-8 (or bytes of no known character set, which pass as they
// are); each decoded character maps back to the start of its reference.
DecodedText DecodeCharacterReferences(const DecodedText& text);
DecodedText DecodeCharacterReferences(std::string_view raw, std::size_t offset);

// The text alone of DecodeCharacterReferences(raw, …): one byte per byte of
// text, where the way back would take eight more. For a document as large as
// its page (an srcdoc), whose few positions that matter are put back after.
std::string DecodedCharacterReferences(std::string_view raw);
// Each pointed-to position in DecodedCharacterReferences(raw) (its size
// included) replaced by the offset in `raw` it came from plus `offset`: what
// DecodeCharacterReferences(raw, offset).rawOffset holds there. One walk
// over `raw` for all of them.
void PutBackInRaw(std::string_view raw, std::size_t offset, std::vector<std::size_t*> positions);

}  // namespace lumivex
