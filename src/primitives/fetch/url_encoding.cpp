#include "primitives/fetch/url_encoding.h"

#include <algorithm>
#include <cctype>

namespace lumivex::detail {
namespace {

bool IsSchemeByte(unsigned char byte, bool first) {
  if (std::isalpha(byte)) return true;
  return !first && (std::isdigit(byte) || byte == '+' || byte == '-' || byte == '.');
}

bool NeedsEncoding(unsigned char byte) { return byte <= 0x20 || byte >= 0x7F; }

}  // namespace

std::string UrlScheme(std::string_view url) {
  const std::size_t separator = url.find("://");
  if (separator == std::string_view::npos || separator == 0) return {};
  std::string scheme;
  for (std::size_t i = 0; i < separator; ++i) {
    const auto byte = static_cast<unsigned char>(url[i]);
    if (!IsSchemeByte(byte, i == 0)) return {};
    scheme += static_cast<char>(std::tolower(byte));
  }
  return scheme;
}

std::string PrepareUrlForRequest(std::string_view url) {
  static constexpr char kHex[] = "0123456789ABCDEF";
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
