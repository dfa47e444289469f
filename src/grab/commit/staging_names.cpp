/*
 * Builds the names a run puts beside its page and parses them back for the recovery of leftovers.
 * The staging folder and lock file names both go through NamePartOf, so a parsed name part matches
 * the one the builders used only when the shape is exact. ReadMarker splits the marker at its zero
 * bytes and accepts it only when its page name gives the folder's name part and its data folder
 * name equals the one derived again from that page name.
 */
#include "grab/commit/staging_names.h"

#include <vector>

#include "grab/run/save_locations.h"

namespace lumivex {
namespace {

constexpr std::size_t kLongestNamePart = 200;
constexpr const char* kStagingTag = ".lumivex-";
// A process id or a run's number: at most this many digits.
constexpr std::size_t kLongestNumber = 12;

bool AllDigits(const std::string& text, std::size_t from, std::size_t to) {
  // An empty range or one of more than 12 digits is not a number of ours.
  if (from >= to || to - from > kLongestNumber) return false;
  for (std::size_t at = from; at < to; ++at) {
    if (text[at] < '0' || text[at] > '9') return false;
  }
  return true;
}

bool PlainFileName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

}  // namespace

std::string NamePartOf(const std::string& pageFileName) { return pageFileName.substr(0, kLongestNamePart); }

std::string StagingFolderName(const std::string& pageFileName, long long pid, unsigned number) {
  return "." + NamePartOf(pageFileName) + kStagingTag + std::to_string(pid) + "-" + std::to_string(number);
}

std::string LockFileName(const std::string& pageFileName) {
  return "." + NamePartOf(pageFileName) + kStagingTag + "lock";
}

std::optional<std::string> NamePartOfStagingFolder(const std::string& name) {
  // The last tag is taken, so a page name holding ".lumivex-" still parses; a tag before index 2
  // would leave no name part. For ".a.lumivex-12-3": tag 2, pidAt 11, dash 13, part "a".
  const std::size_t tag = name.rfind(kStagingTag);
  if (name.empty() || name[0] != '.' || tag == std::string::npos || tag < 2) return std::nullopt;
  const std::size_t pidAt = tag + std::char_traits<char>::length(kStagingTag);
  const std::size_t dash = name.find('-', pidAt);
  if (dash == std::string::npos || !AllDigits(name, pidAt, dash) || !AllDigits(name, dash + 1, name.size())) {
    return std::nullopt;
  }
  std::string part = name.substr(1, tag - 1);
  // A part over 200 bytes is one NamePartOf never gives.
  if (!PlainFileName(part) || part.size() > kLongestNamePart) return std::nullopt;
  return part;
}

std::string MarkerText(bool withData, const std::string& pageFileName, const std::string& dataFolderName) {
  return std::string(withData ? "data" : "page") + '\0' + pageFileName + '\0' + dataFolderName + '\0';
}

std::optional<MarkerFields> ReadMarker(const std::string& text, const std::string& namePart) {
  std::vector<std::string> fields;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = text.find('\0', at);
    // Bytes after the last zero byte make the marker unreadable.
    if (end == std::string::npos) return std::nullopt;
    fields.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  if (fields.size() != 3 || (fields[0] != "data" && fields[0] != "page")) return std::nullopt;
  MarkerFields marker{fields[0] == "data", fields[1], fields[2]};
  if (!PlainFileName(marker.pageFileName) || NamePartOf(marker.pageFileName) != namePart) return std::nullopt;
  std::string dataName = DeriveSaveLocations(Text::FromBytesUpToZero(marker.pageFileName)).dataFolderName.str();
  // The derived name may end in "/", which the marker's field never holds.
  if (!dataName.empty() && dataName.back() == '/') dataName.pop_back();
  if (!PlainFileName(marker.dataFolderName) || marker.dataFolderName != dataName) return std::nullopt;
  return marker;
}

}  // namespace lumivex
