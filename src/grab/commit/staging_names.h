// The names a run writes beside its page, in one place: the staging folder,
// the lock file, and what the staging folder holds during the moves. The
// commit makes them and the recovery of leftovers reads them back, so both
// must agree byte for byte.
#pragma once

#include <optional>
#include <string>

namespace lumivex {

// Inside a staging folder: the marker written before the first move into
// place, and the older data folder while it is set aside.
inline constexpr const char* kMarkerName = ".lumivex-commit";
inline constexpr const char* kOlderDataName = ".lumivex-older-data";
// The most a marker of ours can hold: a word and two file names.
inline constexpr std::size_t kLongestMarker = 4096;

// The page's file name as the staging folder and lock file carry it: cut at
// 200 bytes, so that the names stay within the 255 bytes a file name may have.
std::string NamePartOf(const std::string& pageFileName);

// ".<name part>.lumivex-<pid>-<n>".
std::string StagingFolderName(const std::string& pageFileName, long long pid, unsigned number);
// ".<name part>.lumivex-lock".
std::string LockFileName(const std::string& pageFileName);

// The name part of a staging folder's name; nullopt when `name` does not have
// the exact shape StagingFolderName gives.
std::optional<std::string> NamePartOfStagingFolder(const std::string& name);

// The marker: what the moves include ("data" or "page"), the page's file name
// and the data folder's name (without "/"), each ended by a zero byte, which
// no file name holds.
std::string MarkerText(bool withData, const std::string& pageFileName, const std::string& dataFolderName);

struct MarkerFields {
  bool withData = false;
  std::string pageFileName;
  std::string dataFolderName;
};

// The marker read back, when it is one that a staging folder named with
// `namePart` would hold: three fields, the page's name giving that name part,
// the data folder's name the one derived from the page's. Anything else
// (names leading out of the folder, another page's names) gives nullopt.
std::optional<MarkerFields> ReadMarker(const std::string& text, const std::string& namePart);

}  // namespace lumivex
