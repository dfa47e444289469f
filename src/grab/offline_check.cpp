#include "grab/offline_check.h"

#include <filesystem>

#include "grab/names/address.h"
#include "grab/scan/collectors.h"
#include "primitives/files/files.h"
#include "primitives/text/ascii.h"

namespace lumivex {
namespace {

namespace fs = std::filesystem;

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

void Count(const ReferenceSite& site, const fs::path& folder, OfflineCheck& check) {
  if (site.inScript || NamesNothing(site.written)) return;
  const std::string& value = site.written;
  if (BeginsWithScheme(value) || value.rfind("//", 0) == 0) {
    // A hyperlink left absolute is followed by the reader, not loaded with the page.
    (site.pass == Pass::LinkOnly ? check.links : check.network).push_back(Text::FromBytesUpToZero(value));
    return;
  }
  const std::string path = PercentDecoded(value.substr(0, value.find_first_of("?#")));
  std::error_code error;
  const bool exists = !path.empty() && path[0] != '/' && fs::exists(folder / path, error);
  if (exists) {
    ++check.local;
  } else {
    check.missing.push_back(Text::FromBytesUpToZero(value));
  }
}

}  // namespace

OfflineCheck CheckCopy(const Text& mainPagePath, const std::vector<Text>& stylesheetPaths,
                       const std::vector<Text>& framedDocumentPaths) {
  OfflineCheck check;
  const Bytes page = ReadWholeFile(mainPagePath);
  const fs::path pageFolder = fs::path(mainPagePath.str()).parent_path();
  ForEachPageReference(ScanPage(page.view()), [&](const ReferenceSite& site) { Count(site, pageFolder, check); });
  for (const Text& path : stylesheetPaths) {
    const Bytes stylesheet = ReadWholeFile(path);
    for (const ReferenceSite& site : CollectStylesheetReferences(stylesheet.view(), ScanContext{0})) {
      Count(site, fs::path(path.str()).parent_path(), check);
    }
  }
  for (const Text& path : framedDocumentPaths) {
    const Bytes document = ReadWholeFile(path);
    const fs::path folder = fs::path(path.str()).parent_path();
    ForEachPageReference(ScanPage(document.view()), [&](const ReferenceSite& site) { Count(site, folder, check); });
  }
  return check;
}

}  // namespace lumivex
