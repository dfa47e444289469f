/*
 * Reads the saved page, stylesheets and framed documents back, and sorts every reference in them
 * into the counts of one OfflineCheck. CheckCopy scans the files in turn and hands each site to
 * Count, bound to the folder of the file it stands in. Count counts absolute values as network or
 * link, and looks the rest up on disk.
 */
#include "grab/offline_check.h"

#include <filesystem>

#include "grab/names/address.h"
#include "grab/scan/collectors.h"
#include "primitives/files/file_view.h"
#include "primitives/text/ascii.h"

namespace lumivex {
namespace {

namespace fs = std::filesystem;

// Decodes each %XX escape with two hex digits to its byte; a '%' without them is kept, so "a%20b"
// gives "a b" and "a%2" stays as it is.
std::string PercentDecoded(std::string_view text) {
  std::string decoded;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && ascii::IsHexDigit(text[i + 1]) && ascii::IsHexDigit(text[i + 2])) {
      decoded += static_cast<char>(ascii::HexValue(text[i + 1]) * 16 + ascii::HexValue(text[i + 2]));
      i += 2;
    } else {
      decoded += text[i];
    }
  }
  return decoded;
}

// A string of script code is a guess, not a reference the copy makes: it is
// not counted (and the strings of script blocks are not read at all).
void Count(const ReferenceSite& site, const fs::path& folder, bool listAddresses, OfflineCheck& check) {
  if (site.inScript || NamesNothing(site.written)) return;
  const std::string& value = site.written;
  if (BeginsWithScheme(value) || value.rfind("//", 0) == 0) {
    // A hyperlink left absolute is followed by the reader, not loaded with the page.
    const bool link = site.pass == Pass::LinkOnly;
    ++(link ? check.linkCount : check.networkCount);
    if (listAddresses) (link ? check.links : check.network).push_back(Text::FromBytesUpToZero(value));
    return;
  }
  // Query and fragment are cut off before decoding, so an escaped "%3F" in a file name stays part
  // of the path.
  const std::string path = PercentDecoded(value.substr(0, value.find_first_of("?#")));
  std::error_code error;
  // An empty or root-relative path is counted missing without a disk lookup; the error_code
  // overload makes a failed lookup read as missing instead of throwing.
  const bool exists = !path.empty() && path[0] != '/' && fs::exists(folder / path, error);
  if (exists) {
    ++check.local;
  } else {
    check.missing.push_back(Text::FromBytesUpToZero(value));
  }
}

}  // namespace

OfflineCheck CheckCopy(const Text& mainPagePath, const std::vector<Text>& stylesheetPaths,
                       const std::vector<Text>& framedDocumentPaths, bool listAddresses) {
  OfflineCheck check;
  const auto countIn = [&](const fs::path& folder) {
    // Each file's callback holds its own copy of the folder and reaches check and listAddresses by
    // reference.
    return [&, folder](const ReferenceSite& site) { Count(site, folder, listAddresses, check); };
  };
  const FileView page = FileView::Of(mainPagePath);
  ForEachMarkupReference(ScanPage(page.view()), countIn(fs::path(mainPagePath.str()).parent_path()));
  for (const Text& path : stylesheetPaths) {
    const FileView stylesheet = FileView::Of(path);
    const auto count = countIn(fs::path(path.str()).parent_path());
    for (const ReferenceSite& site : CollectStylesheetReferences(stylesheet.view(), ScanContext{0})) count(site);
  }
  for (const Text& path : framedDocumentPaths) {
    const FileView document = FileView::Of(path);
    ForEachMarkupReference(ScanPage(document.view()), countIn(fs::path(path.str()).parent_path()));
  }
  return check;
}

}  // namespace lumivex
