/*
 * Rewrites absolute addresses before libcurl sees them. EncodeAddress splits an address into
 * scheme and host, path, query and fragment at the first "/", "?" or "#" after "://", and
 * percent-encodes each part with its own extra set of bytes. PrepareUrlForRequest drops the
 * fragment and encodes only space, control and high bytes after the host. UrlScheme reads the
 * scheme in lower case. "%" is in no encoded set, so escapes already present pass through
 * unchanged.
 */
#include "primitives/fetch/url_encoding.h"

#include <algorithm>
#include <cstdint>

#include "primitives/text/ascii.h"

namespace lumivex {
namespace {

constexpr char kHex[] = "0123456789ABCDEF";

void AppendEncoded(std::string& out, std::string_view bytes, std::string_view alsoEncoded) {
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    // Space 0x20 becomes "%20"; byte 0xC3 becomes "%C3" (high nibble C, low nibble 3).
    if (byte <= 0x20 || byte >= 0x7F || alsoEncoded.find(c) != std::string_view::npos) {
      out += '%';
      out += kHex[byte >> 4];
      out += kHex[byte & 0x0F];
    } else {
      out += c;
    }
  }
}

// A character the query's charset lacks: "&#N;", percent-encoded as a browser sends it.
std::string AsNumericReference(char32_t code) {
  // Code 8364 gives "%26%238364%3B".
  return "%26%23" + std::to_string(static_cast<std::uint32_t>(code)) + "%3B";
}

}  // namespace

std::string EncodeAddress(std::string_view url, Charset queryCharset) {
  std::size_t pathStart = 0;
  // Without "://" the path starts at 0, so the whole text is encoded as path, query and fragment.
  if (const std::size_t separator = url.find("://"); separator != std::string_view::npos) {
    pathStart = std::min(url.size(), url.find_first_of("/?#", separator + 3));
  }
  const std::size_t fragmentStart = std::min(url.size(), url.find('#', pathStart));
  const std::size_t queryStart = std::min(fragmentStart, url.find('?', pathStart));

  std::string encoded(url.substr(0, pathStart));
  AppendEncoded(encoded, url.substr(pathStart, queryStart - pathStart), "\"<>`{}");
  if (queryStart < fragmentStart) {
    const std::string_view query = url.substr(queryStart, fragmentStart - queryStart);
    // Only GBK is converted; for any other charset the query keeps its UTF-8 bytes.
    AppendEncoded(encoded, queryCharset == Charset::Gbk ? Utf8ToGbk(query, AsNumericReference) : std::string(query),
                  "\"'<>");
  }
  AppendEncoded(encoded, url.substr(fragmentStart), "\"<>`");
  return encoded;
}

}  // namespace lumivex

namespace lumivex::detail {
namespace {

bool IsSchemeByte(char byte, bool first) {
  if (ascii::IsAlpha(byte)) return true;
  return !first && (ascii::IsDigit(byte) || byte == '+' || byte == '-' || byte == '.');
}

bool NeedsEncoding(unsigned char byte) { return byte <= 0x20 || byte >= 0x7F; }

}  // namespace

std::string UrlScheme(std::string_view url) {
  const std::size_t separator = url.find("://");
  // "://x" and text without "://" both give the empty scheme.
  if (separator == std::string_view::npos || separator == 0) return {};
  std::string scheme;
  for (std::size_t i = 0; i < separator; ++i) {
    // The first byte must be a letter; a digit, "+", "-" or "." is accepted only after it.
    if (!IsSchemeByte(url[i], i == 0)) return {};
    scheme += ascii::Lower(url[i]);
  }
  return scheme;
}

std::string PrepareUrlForRequest(std::string_view url) {
  // Unlike EncodeAddress, with no "://" the rest is empty, so the text is returned unchanged,
  // fragment included.
  std::size_t pathStart = url.size();
  if (const std::size_t separator = url.find("://"); separator != std::string_view::npos) {
    const std::size_t hostStart = separator + 3;
    pathStart = std::min(url.size(), url.find_first_of("/?#", hostStart));
  }
  std::string prepared(url.substr(0, pathStart));
  const std::string_view rest = url.substr(pathStart, url.find('#', pathStart) - pathStart);
  for (const char c : rest) {
    const auto byte = static_cast<unsigned char>(c);
    if (NeedsEncoding(byte)) {
      prepared += '%';
      prepared += kHex[byte >> 4];
      prepared += kHex[byte & 0x0F];
    } else {
      prepared += c;
    }
  }
  return prepared;
}

}  // namespace lumivex::detail
