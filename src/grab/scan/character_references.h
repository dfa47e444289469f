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

// Decodes &quot; &apos; &amp; &lt; &gt; and numeric references below 128 (the
// ones that can change how CSS in a style attribute reads); any other "&" stays.
DecodedText DecodeCharacterReferences(std::string_view raw, std::size_t offset);

}  // namespace lumivex
