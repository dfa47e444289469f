/*
 * Helpers strip a relative folder's dot segments or cut an address to its folder, and
 * ShownFromStylesheet picks one to prefix a deeper stylesheet's relative values.
 */
#include "grab/download/shown_reference.h"

#include <string_view>
#include <vector>

#include "grab/names/address.h"

namespace lumivex {
namespace {

// A relative folder ("a/./b/../c/") with its "." and ".." segments taken out
// ("a/c/"); false when a ".." climbs above its start.
bool WithoutDotSegmentsRelative(std::string_view folder, std::string& out) {
  std::vector<std::string_view> kept;
  while (!folder.empty()) {
    const std::size_t slash = folder.find('/');
    const std::string_view segment = folder.substr(0, slash);
    // With no slash left, the rest is the last segment, so a folder without a trailing slash still
    // gives it.
    folder.remove_prefix(slash == std::string_view::npos ? folder.size() : slash + 1);
    if (segment == ".") continue;
    if (segment == "..") {
      // Nothing left to climb out of, so "../x/" fails and the caller falls back to the address
      // folder.
      if (kept.empty()) return false;
      kept.pop_back();
      continue;
    }
    kept.push_back(segment);
  }
  out.clear();
  for (const std::string_view segment : kept) out.append(segment).append("/");
  return true;
}

// The folder of an absolute address: up to its last "/" before any query.
std::string FolderOfAddress(std::string_view url) {
  const std::string_view path = url.substr(0, url.find_first_of("?#"));
  const std::size_t slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(0, slash + 1));
}

}  // namespace

Text ShownFromStylesheet(const PlannedFetch& stylesheet, const std::string& value) {
  if (!stylesheet.namedByStylesheet) return ReportedFromStylesheet(stylesheet.reference, value);
  // Root-relative and schemed values are already whole and are shown as written.
  if (value.starts_with('/') || BeginsWithScheme(value)) return Text::FromBytesUpToZero(value);
  const std::string_view shown = stylesheet.reference.view();
  const std::size_t slash = shown.rfind('/');
  // For "css/./img.css" the folder is "css/./", which is cleaned below to "css/".
  const std::string_view folder = slash == std::string_view::npos ? std::string_view() : shown.substr(0, slash + 1);
  std::string cleaned;
  if (folder.starts_with('/') || BeginsWithScheme(folder) || !WithoutDotSegmentsRelative(folder, cleaned)) {
    cleaned = FolderOfAddress(stylesheet.url.view());
  }
  return Text::FromBytesUpToZero(cleaned + value);
}

}  // namespace lumivex
