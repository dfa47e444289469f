#include "checks/charset_check.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "primitives/text/charset_conversion.h"

namespace lumivex::fuzz {
namespace {

// The length of the well-formed UTF-8 character at the start of `text`
// (no overlong form, no surrogate, nothing past U+10FFFF); 0 when none is.
std::size_t ValidUtf8Length(std::string_view text) {
  if (text.empty()) return 0;
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(0);
  std::size_t length = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (text.size() < length || byte(1) < low || byte(1) > high) return 0;
  for (std::size_t i = 2; i < length; ++i) {
    if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
  }
  return length;
}

bool IsValidUtf8(std::string_view text) {
  while (!text.empty()) {
    const std::size_t length = ValidUtf8Length(text);
    if (length == 0) return false;
    text.remove_prefix(length);
  }
  return true;
}

// The runs of the result that come from one place of the input each.
Fault CheckGbkToUtf8(std::string_view gbk, std::string& utf8) {
  std::vector<std::size_t> from;
  utf8 = GbkToUtf8(gbk, &from);
  if (from.size() != utf8.size()) return "GbkToUtf8 maps " + std::to_string(from.size()) + " places for " + std::to_string(utf8.size()) + " bytes";
  std::size_t covered = 0;  // input bytes covered by the runs so far
  for (std::size_t at = 0; at < utf8.size();) {
    std::size_t end = at;
    while (end < utf8.size() && from[end] == from[at]) ++end;
    if (from[at] != covered) return "GbkToUtf8 leaves out or repeats input bytes before place " + std::to_string(from[at]);
    const std::string_view run = std::string_view(utf8).substr(at, end - at);
    const std::size_t next = end < utf8.size() ? from[end] : gbk.size();
    if (next <= from[at] || next - from[at] > 4) return "GbkToUtf8 reads a character of more than four bytes at place " + std::to_string(from[at]);
    const bool passed = run.size() == 1 && next - from[at] == 1 && run[0] == gbk[from[at]];
    if (!passed && ValidUtf8Length(run) != run.size()) {
      return "GbkToUtf8 gives " + Printable(run) + " for " + Printable(gbk.substr(from[at], next - from[at])) + ", neither one character nor the byte itself";
    }
    covered = next;
    at = end;
  }
  if (covered != gbk.size()) return "GbkToUtf8 leaves out the input's last bytes";
  return std::nullopt;
}

std::vector<char32_t>* reported = nullptr;  // what the unencodable callback was handed

std::string Report(char32_t code) {
  reported->push_back(code);
  return "?";
}

Fault CheckUtf8ToGbk(std::string_view utf8) {
  std::vector<char32_t> codes;
  reported = &codes;
  const std::string gbk = Utf8ToGbk(utf8, &Report);
  reported = nullptr;
  std::size_t badBytes = 0;
  for (std::string_view rest = utf8; !rest.empty();) {
    const std::size_t length = ValidUtf8Length(rest);
    badBytes += length == 0;
    rest.remove_prefix(length == 0 ? 1 : length);
  }
  std::size_t replacements = 0;
  for (const char32_t code : codes) {
    if ((code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) {
      char hex[16];
      std::snprintf(hex, sizeof hex, "%X", static_cast<unsigned>(code));
      return "Utf8ToGbk hands over U+" + std::string(hex) + ", no character, for " + Printable(utf8);
    }
    replacements += code == 0xFFFD;
  }
  // Each bad byte is one U+FFFD; a U+FFFD written in the text, which GBK
  // lacks, makes one more.
  if (replacements < badBytes) {
    return "Utf8ToGbk hands over " + std::to_string(replacements) + " U+FFFD for " + std::to_string(badBytes) + " bytes that are no UTF-8 in " + Printable(utf8);
  }
  if (codes.empty() && IsValidUtf8(utf8) && GbkToUtf8(gbk) != utf8) {
    return "UTF-8 written in GBK without loss does not come back: " + Printable(utf8) + " -> " + Printable(gbk);
  }
  return std::nullopt;
}

}  // namespace

Fault CheckCharsetConversion(std::string_view input) {
  std::string utf8;
  if (Fault fault = CheckGbkToUtf8(input, utf8)) return fault;
  if (Fault fault = CheckUtf8ToGbk(input)) return fault;
  // The input as GBK: when UTF-8 holds all of it and GBK all of that, it is
  // written back as the same text (the euro sign has two forms, A2 E3 and
  // 0x80, so the bytes may differ).
  if (IsValidUtf8(utf8)) {
    std::vector<char32_t> codes;
    reported = &codes;
    const std::string back = Utf8ToGbk(utf8, &Report);
    reported = nullptr;
    if (codes.empty() && GbkToUtf8(back) != utf8) {
      return "GBK read into UTF-8 and written back reads as other text: " + Printable(input) + " -> " + Printable(back);
    }
  }
  return CheckUtf8ToGbk(utf8);
}

}  // namespace lumivex::fuzz
