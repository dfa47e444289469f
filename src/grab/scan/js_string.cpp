#include "grab/scan/js_string.h"

#include <array>
#include <cstdint>

#include "primitives/text/ascii.h"
#include "primitives/text/code_points.h"

namespace lumivex {
namespace {

constexpr char kHex[] = "0123456789ABCDEF";
constexpr char kLowerHex[] = "0123456789abcdef";
constexpr std::string_view kLineSeparator = "\xE2\x80\xA8";       // U+2028
constexpr std::string_view kParagraphSeparator = "\xE2\x80\xA9";  // U+2029

// U+2028 or U+2029 at `at` written as \u2028 or \u2029 (JavaScript reads
// them raw as line ends in older engines, and JSON readers differ); moves
// `at` to its last byte. False when neither stands there.
bool EscapedSeparator(std::string_view value, std::size_t& at, std::string& out) {
  for (const std::string_view separator : {kLineSeparator, kParagraphSeparator}) {
    if (!value.substr(at).starts_with(separator)) continue;
    out += separator == kLineSeparator ? "\\u2028" : "\\u2029";
    at += separator.size() - 1;
    return true;
  }
  return false;
}

void AppendHexEscape(unsigned char byte, std::string& out) {
  out += "\\x";
  out += kHex[byte >> 4];
  out += kHex[byte & 0x0F];
}

// `count` hex digits at `at`; nullopt when there are not that many.
std::optional<std::uint32_t> HexDigits(std::string_view text, std::size_t at, std::size_t count) {
  if (at + count > text.size()) return std::nullopt;
  std::uint32_t value = 0;
  for (std::size_t i = at; i < at + count; ++i) {
    const int digit = ascii::HexValue(text[i]);
    if (digit < 0) return std::nullopt;
    value = value * 16 + static_cast<std::uint32_t>(digit);
  }
  return value;
}

bool IsHighSurrogate(std::uint32_t code) { return code >= 0xD800 && code <= 0xDBFF; }
bool IsLowSurrogate(std::uint32_t code) { return code >= 0xDC00 && code <= 0xDFFF; }

// Reads the code point of a \u escape whose "u" stands at `at`; moves `at`
// past it. A high surrogate takes the \u escape of its low one with it.
std::optional<std::uint32_t> UnicodeEscape(std::string_view body, std::size_t& at) {
  if (at + 1 < body.size() && body[at + 1] == '{') {
    const std::size_t close = body.find('}', at + 2);
    if (close == std::string_view::npos || close == at + 2 || close - (at + 2) > 8) return std::nullopt;
    const std::optional<std::uint32_t> code = HexDigits(body, at + 2, close - (at + 2));
    if (!code || *code > 0x10FFFF || IsHighSurrogate(*code) || IsLowSurrogate(*code)) return std::nullopt;
    at = close + 1;
    return code;
  }
  const std::optional<std::uint32_t> code = HexDigits(body, at + 1, 4);
  if (!code || IsLowSurrogate(*code)) return std::nullopt;
  at += 5;
  if (!IsHighSurrogate(*code)) return code;
  if (!body.substr(at).starts_with("\\u")) return std::nullopt;
  const std::optional<std::uint32_t> low = HexDigits(body, at + 2, 4);
  if (!low || !IsLowSurrogate(*low)) return std::nullopt;
  at += 6;
  return 0x10000 + ((*code - 0xD800) << 10) + (*low - 0xDC00);
}

// Reads the escape whose backslash stands at `at` into `out`; moves `at` past it.
bool Escape(std::string_view body, std::size_t& at, std::string& out) {
  if (at + 1 >= body.size()) return false;
  const char e = body[at + 1];
  at += 2;
  switch (e) {
    case 'n': out += '\n'; return true;
    case 't': out += '\t'; return true;
    case 'r': out += '\r'; return true;
    case 'b': out += '\b'; return true;
    case 'f': out += '\f'; return true;
    case 'v': out += '\v'; return true;
    case '\n': return true;  // a line continuation stands for nothing
    case '\r':
      if (at < body.size() && body[at] == '\n') ++at;
      return true;
    case '0':
      if (at < body.size() && ascii::IsDigit(body[at])) return false;
      out += '\0';
      return true;
    case 'x': {
      const std::optional<std::uint32_t> code = HexDigits(body, at, 2);
      if (!code) return false;
      AppendUtf8(out, *code);
      at += 2;
      return true;
    }
    case 'u': {
      at -= 1;
      const std::optional<std::uint32_t> code = UnicodeEscape(body, at);
      if (!code) return false;
      AppendUtf8(out, *code);
      return true;
    }
    default:
      if (ascii::IsDigit(e)) return false;  // legacy octal: not in module code
      // U+2028 and U+2029 after a backslash continue the line too.
      if (body.substr(at - 1).starts_with(kLineSeparator) || body.substr(at - 1).starts_with(kParagraphSeparator)) {
        at += 2;
        return true;
      }
      out += e;  // any other character stands for itself
      return true;
  }
}

}  // namespace

std::string JsStringBody(std::string_view value, char quote) {
  std::string out;
  out.reserve(value.size() + 8);
  for (std::size_t at = 0; at < value.size(); ++at) {
    const char c = value[at];
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\\' || c == quote) {
      out += '\\';
      out += c;
    } else if (c == '$' && quote == '`' && at + 1 < value.size() && value[at + 1] == '{') {
      out += "\\$";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (byte < 0x20 || byte == 0x7F) {
      AppendHexEscape(byte, out);
    } else if (c == '<' && ascii::WordAt(value, at + 1, "/script")) {
      out += "<\\/";
      ++at;
    } else if (c == '<' && value.substr(at + 1).starts_with("!--")) {
      AppendHexEscape(byte, out);
    } else if (!EscapedSeparator(value, at, out)) {
      out += c;
    }
  }
  return out;
}

std::optional<std::string> JsStringValue(std::string_view body, char quote) {
  std::string out;
  out.reserve(body.size());
  for (std::size_t at = 0; at < body.size();) {
    const char c = body[at];
    if (c == '\\') {
      if (!Escape(body, at, out)) return std::nullopt;
    } else if (c == '\r' && quote == '`') {
      // A template reads its raw line breaks as LF.
      out += '\n';
      at += at + 1 < body.size() && body[at + 1] == '\n' ? 2 : 1;
    } else {
      out += c;
      ++at;
    }
  }
  return out;
}

namespace {

// Whether JsonString writes a byte as it is, by its value. 0xE2 is left out
// because it starts U+2028 and U+2029, which are looked at whole. A table:
// a module inlined as a data: address puts a megabyte through this test.
constexpr std::array<bool, 256> kJsonPlainByte = [] {
  std::array<bool, 256> plain{};
  for (int byte = 0x20; byte < 256; ++byte) {
    plain[byte] = byte != '"' && byte != '\\' && byte != '<' && byte != '>' && byte != '&' && byte != 0xE2;
  }
  return plain;
}();

}  // namespace

void AppendJsonString(std::string_view value, std::string& out) {
  out.reserve(out.size() + value.size() + 2);
  out += '"';
  for (std::size_t at = 0; at < value.size(); ++at) {
    // Runs of bytes that need no escape go in with one copy: a module inlined
    // as a data: address is a megabyte of them.
    std::size_t end = at;
    while (end < value.size() && kJsonPlainByte[static_cast<unsigned char>(value[end])]) ++end;
    if (end > at) {
      out.append(value, at, end - at);
      at = end;
      if (at == value.size()) break;
    }
    const char c = value[at];
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20 || c == '<' || c == '>' || c == '&') {
      out += "\\u00";
      out += kLowerHex[byte >> 4];
      out += kLowerHex[byte & 0x0F];
    } else if (!EscapedSeparator(value, at, out)) {
      out += c;
    }
  }
  out += '"';
}

std::string JsonString(std::string_view value) {
  std::string out;
  AppendJsonString(value, out);
  return out;
}

}  // namespace lumivex
