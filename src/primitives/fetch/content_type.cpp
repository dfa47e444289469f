#include "primitives/fetch/content_type.h"

#include <string>

namespace lumivex {
namespace {

bool IsHttpWhiteSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

bool IsTokenCharacter(char c) {
  if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return true;
  return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

bool IsToken(std::string_view text) {
  if (text.empty()) return false;
  for (const char c : text) {
    if (!IsTokenCharacter(c)) return false;
  }
  return true;
}

// Tab, the printable ASCII range and every byte from 0x80 on.
bool IsQuotedStringText(std::string_view text) {
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte != '\t' && (byte < 0x20 || byte == 0x7F)) return false;
  }
  return true;
}

std::string_view TrimTrailingWhiteSpace(std::string_view text) {
  while (!text.empty() && IsHttpWhiteSpace(text.back())) text.remove_suffix(1);
  return text;
}

std::string_view TrimWhiteSpace(std::string_view text) {
  while (!text.empty() && IsHttpWhiteSpace(text.front())) text.remove_prefix(1);
  return TrimTrailingWhiteSpace(text);
}

std::string LowerAscii(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

// Reads up to (not including) the first of `stops`, and moves past what it read.
std::string_view TakeUntil(std::string_view& rest, std::string_view stops) {
  const std::size_t end = std::min(rest.find_first_of(stops), rest.size());
  const std::string_view taken = rest.substr(0, end);
  rest.remove_prefix(end);
  return taken;
}

// `rest` starts at an opening quote: reads the quoted string, a backslash
// taking the next byte as it is, up to the closing quote or the end.
std::string TakeQuotedString(std::string_view& rest) {
  std::string value;
  rest.remove_prefix(1);
  while (!rest.empty()) {
    value += TakeUntil(rest, "\"\\");
    if (rest.empty()) break;
    const char stop = rest.front();
    rest.remove_prefix(1);
    if (stop == '"') break;
    if (rest.empty()) {
      value += '\\';  // a backslash at the very end stands for itself
      break;
    }
    value += rest.front();
    rest.remove_prefix(1);
  }
  return value;
}

// The charset parameter among `parameters` (which start at the first ';').
Text FindCharset(std::string_view parameters) {
  while (!parameters.empty()) {
    parameters.remove_prefix(1);  // the ';'
    while (!parameters.empty() && IsHttpWhiteSpace(parameters.front())) parameters.remove_prefix(1);
    const std::string name = LowerAscii(TakeUntil(parameters, ";="));
    if (parameters.empty()) break;
    if (parameters.front() == ';') continue;
    parameters.remove_prefix(1);  // the '='
    if (parameters.empty()) break;
    std::string value;
    if (parameters.front() == '"') {
      value = TakeQuotedString(parameters);
      TakeUntil(parameters, ";");  // whatever follows the closing quote is ignored
    } else {
      value = TrimTrailingWhiteSpace(TakeUntil(parameters, ";"));
      if (value.empty()) continue;
    }
    // A malformed parameter is skipped; the first well-formed charset counts.
    if (name == "charset" && IsQuotedStringText(value)) return Text::FromOwnedBytesUpToZero(std::move(value));
  }
  return {};
}

}  // namespace

ContentType ParseContentType(std::string_view headerValue) {
  std::string_view rest = TrimWhiteSpace(headerValue);
  const std::string_view type = TakeUntil(rest, "/");
  if (!IsToken(type) || rest.empty()) return {};
  rest.remove_prefix(1);  // the '/'
  const std::string_view subtype = TrimTrailingWhiteSpace(TakeUntil(rest, ";"));
  if (!IsToken(subtype)) return {};
  ContentType parsed;
  parsed.mimeType = Text::FromOwnedBytesUpToZero(LowerAscii(type) + "/" + LowerAscii(subtype));
  parsed.charset = FindCharset(rest);
  return parsed;
}

}  // namespace lumivex
