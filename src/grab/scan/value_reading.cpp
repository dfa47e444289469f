/*
 * Turns a value found in a document into the address a browser would read from it, and turns an
 * address back into text that reads as itself there. ReadValue converts the raw bytes to UTF-8
 * through ReadDocumentText, decodes an attribute's character references before a CSS value's
 * escapes, and passes the result to CleanedValue. WrittenForSyntax applies the escape layers in
 * the reverse order: percent-encoding, then script, then CSS, then the HTML attribute last.
 */
#include "grab/scan/value_reading.h"

#include "grab/scan/css_escapes.h"
#include "grab/scan/html_scanner.h"
#include "grab/scan/js_string.h"

namespace lumivex {
namespace {

constexpr char kHex[] = "0123456789ABCDEF";

std::string PercentEncodedBeyondAscii(std::string_view value) {
  std::string out;
  out.reserve(value.size());
  for (const char c : value) {
    const auto byte = static_cast<unsigned char>(c);
    // Control bytes, the space and every byte from DEL upward become %XX. For example, byte 0xE4
    // gives "%E4" (0xE4 >> 4 = 14 is 'E' and 0xE4 & 0x0F = 4 is '4'), and a space gives "%20".
    if (byte <= 0x20 || byte >= 0x7F) {
      out += '%';
      out += kHex[byte >> 4];
      out += kHex[byte & 0x0F];
    } else {
      out += c;
    }
  }
  return out;
}

std::string BackslashEscaped(std::string_view value, std::string_view special) {
  std::string out;
  out.reserve(value.size());
  for (const char c : value) {
    // The backslash itself is always escaped, so that a decoder cannot take an existing one as the
    // start of an escape; with special ")", the text a)b becomes a\)b.
    if (c == '\\' || special.find(c) != std::string_view::npos) out += '\\';
    out += c;
  }
  return out;
}

std::string AttributeEscaped(std::string_view value, char quote) {
  std::string out;
  out.reserve(value.size());
  for (const char c : value) {
    if (c == '&') {
      out += "&amp;";
    } else if (c == '"' && quote != '\'') {
      out += "&quot;";
    } else if (c == '\'' && quote != '"') {
      out += "&#39;";
    } else if (quote == ' ' && (c == '<' || c == '>' || c == '`')) {
      out += "&#" + std::to_string(static_cast<int>(c)) + ";";
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

DecodedText ReadDocumentText(std::string_view raw, std::size_t offset, Charset charset, bool inAttribute) {
  DecodedText text;
  // GbkToUtf8 fills `from` with raw positions, which are shifted by `offset`; the extra final
  // entry maps the end of the decoded text to the end of `raw`.
  if (charset == Charset::Gbk) {
    std::vector<std::size_t> from;
    text.text = GbkToUtf8(raw, &from);
    text.rawOffset.reserve(from.size() + 1);
    for (const std::size_t at : from) text.rawOffset.push_back(offset + at);
    text.rawOffset.push_back(offset + raw.size());
  } else {
    text = Undecoded(raw, offset);
  }
  return inAttribute ? DecodeCharacterReferences(text) : text;
}

std::string ReadValue(std::string_view raw, const ValueSyntax& syntax, Charset charset) {
  const bool inAttribute = syntax.attributeQuote != 0;
  // An attribute's character references come first (style="…" is CSS only
  // once the attribute is read), then a CSS value's escapes, so that a "\"
  // there is an escape, never a folder separator.
  if (charset == Charset::Utf8 && (!inAttribute || raw.find('&') == std::string_view::npos)) {
    const bool escaped = syntax.cssQuote != 0 && raw.find('\\') != std::string_view::npos;
    return escaped ? CleanedValue(DecodeCssEscapes(raw)) : CleanedValue(raw);
  }
  const std::string text = ReadDocumentText(raw, 0, charset, inAttribute).text;
  return CleanedValue(syntax.cssQuote != 0 ? DecodeCssEscapes(text) : text);
}

std::string WrittenForSyntax(std::string_view value, const ValueSyntax& syntax) {
  std::string written = PercentEncodedBeyondAscii(value);
  if (syntax.scriptQuote != 0) written = JsStringBody(written, syntax.scriptQuote);
  if (syntax.cssQuote == ')') {
    written = BackslashEscaped(written, "()\"'");
  } else if (syntax.cssQuote != 0) {
    written = BackslashEscaped(written, std::string_view(&syntax.cssQuote, 1));
  }
  if (syntax.attributeQuote != 0) written = AttributeEscaped(written, syntax.attributeQuote);
  return written;
}

}  // namespace lumivex
