#include "grab/download/answer_type.h"

#include <array>
#include <utility>

#include "grab/scan/file_extension.h"
#include "primitives/fetch/content_type.h"
#include "primitives/text/ascii.h"

namespace lumivex {
namespace {

// The openings a browser sniffs as HTML, each to be followed by a space or ">".
constexpr std::array<std::string_view, 17> kHtmlOpenings = {
    "<!doctype html", "<html", "<head",  "<body", "<script", "<iframe", "<h1", "<div", "<font",
    "<table",         "<a",    "<style", "<title", "<b",     "<br",     "<p",  "<!--"};

constexpr std::array<std::pair<std::string_view, std::string_view>, 27> kExtensions = {{
    {"text/javascript", ".js"},         {"application/javascript", ".js"},
    {"application/x-javascript", ".js"}, {"text/ecmascript", ".js"},
    {"application/json", ".json"},      {"text/json", ".json"},
    {"text/plain", ".txt"},             {"text/css", ".css"},
    {"text/csv", ".csv"},               {"text/xml", ".xml"},
    {"application/xml", ".xml"},        {"application/pdf", ".pdf"},
    {"application/octet-stream", ".bin"}, {"image/png", ".png"},
    {"image/jpeg", ".jpg"},             {"image/gif", ".gif"},
    {"image/webp", ".webp"},            {"image/svg+xml", ".svg"},
    {"image/x-icon", ".ico"},           {"image/vnd.microsoft.icon", ".ico"},
    {"image/bmp", ".bmp"},              {"video/mp4", ".mp4"},
    {"video/webm", ".webm"},            {"audio/mpeg", ".mp3"},
    {"font/woff", ".woff"},             {"font/woff2", ".woff2"},
    {"application/wasm", ".wasm"},
}};

// Extensions a browser renders as a page when it opens the file from disk.
constexpr std::array kPageExtensions = {"html", "htm", "xhtml", "xht", "shtml", "mht", "mhtml"};

bool SniffsAsHtml(std::string_view head) {
  std::size_t at = 0;
  while (at < head.size() && ascii::IsSpace(head[at])) ++at;
  const std::string_view rest = head.substr(at);
  for (const std::string_view opening : kHtmlOpenings) {
    if (rest.size() > opening.size() && ascii::StartsWithIgnoringCase(rest, opening) &&
        (rest[opening.size()] == ' ' || rest[opening.size()] == '>')) {
      return true;
    }
  }
  return false;
}

}  // namespace

bool AnswersWithHtml(const Text& contentType, std::string_view head) {
  const Text mimeType = ParseContentType(contentType.view()).mimeType;
  if (mimeType.empty()) return SniffsAsHtml(head);
  return TextEquals(mimeType, "text/html") || TextEquals(mimeType, "application/xhtml+xml");
}

std::string_view ExtensionToKeepType(const Text& contentType, std::string_view address) {
  const Text mimeType = ParseContentType(contentType.view()).mimeType;
  for (const auto& [type, extension] : kExtensions) {
    if (mimeType.view() == type) return extension;
  }
  if (!IsOneOf(FileExtensionOf(address), kPageExtensions)) return "";
  // Without a type a browser shows what is not HTML as text; a type it does
  // not show is offered as a download.
  return mimeType.empty() ? ".txt" : ".bin";
}

}  // namespace lumivex
