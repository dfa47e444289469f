/*
 * Keeps HTTP validators between runs that copy the same page into the same path. ReadEarlier loads
 * the earlier copy's file into a map by AddressKey, and ConditionsFor turns an entry into
 * conditional request lines. After a not-modified answer, KeepEarlier copies the earlier bytes
 * into a temporary file. RecordSaved hard-links each saved file that has a validator into the
 * as-fetched folder, and Write later drops the links of files left as fetched and writes the file.
 * ReadEarlier must come before the lookups, and RecordSaved before Write.
 */
#include "grab/run/copy_validators.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <limits>
#include <optional>

#include "grab/names/address_key.h"
#include "primitives/files/files.h"
#include "primitives/text/ascii.h"

namespace lumivex {
namespace {

// This is the version line: ReadValidatorsText returns nothing for text whose first line differs.
constexpr std::string_view kFirstLine = "lumivex-validators 1";
constexpr std::string_view kPageField = "page";
constexpr std::string_view kFileField = "file";
// Far above any real copy's (a line per file); a larger file is no file of ours.
constexpr off_t kLargestFile = off_t{64} << 20;

// Splits on every tab and keeps empty fields: "a\t\tb" gives three fields with an empty middle
// one, and an empty line gives one empty field.
std::vector<std::string_view> Fields(std::string_view line) {
  std::vector<std::string_view> fields;
  for (std::size_t start = 0;;) {
    const std::size_t tab = line.find('\t', start);
    fields.push_back(line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start));
    if (tab == std::string_view::npos) return fields;
    start = tab + 1;
  }
}

// A name in the data folder itself: no folder part, nothing hidden (the run's
// temporary files), not this file.
bool IsPlainFileName(std::string_view name) {
  // The leading-dot and slash tests also refuse the as-fetched folder and anything inside it.
  return !name.empty() && name.front() != '.' && name.find('/') == std::string_view::npos &&
         name.find('\0') == std::string_view::npos && name != kValidatorsFileName;
}

bool IsWebAddress(std::string_view address) {
  return ascii::StartsWithIgnoringCase(address, "http://") || ascii::StartsWithIgnoringCase(address, "https://");
}

// Whether a value can stand in a line of the file as it is.
bool FitsInField(std::string_view value) { return value.find_first_of("\t\r\n") == std::string_view::npos; }

// A regular file (never through a symbolic link) of at most `largest` bytes.
bool IsRegularFileUpTo(const Text& path, off_t largest) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_size <= largest;
}

// Copies the regular file `source` (never through a symbolic link) over the
// fresh file `target`; its size, or nothing when it could not be copied.
std::optional<std::uint64_t> CopyRegularFile(const Text& source, const Text& target) {
  // O_NOFOLLOW makes the open fail when the source is a symbolic link. The target is opened
  // without O_CREAT, so it must already exist, as a file from CreateTemporaryFile does.
  const int from = ::open(source.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (from < 0) return std::nullopt;
  struct stat info {};
  const int to = ::fstat(from, &info) == 0 && S_ISREG(info.st_mode)
                     ? ::open(target.c_str(), O_WRONLY | O_TRUNC | O_NOFOLLOW | O_CLOEXEC)
                     : -1;
  std::uint64_t size = 0;
  bool copied = to >= 0;
  char buffer[1 << 16];
  while (copied) {
    const ssize_t got = ::read(from, buffer, sizeof buffer);
    if (got == 0) break;
    // A read error, or a write that takes fewer bytes than were read, ends the copy as failed; a
    // short write is not retried.
    copied = got > 0 && ::write(to, buffer, static_cast<std::size_t>(got)) == got;
    size += copied ? static_cast<std::uint64_t>(got) : 0;
  }
  ::close(from);
  // A failing close of the target also counts as a failed copy, because close can be where a write
  // error is reported.
  if (to >= 0 && ::close(to) != 0) copied = false;
  return copied ? std::optional<std::uint64_t>(size) : std::nullopt;
}

}  // namespace

std::string ValidatorsText(const Text& pageAddress, const std::vector<StoredAnswer>& answers) {
  std::string text = std::string(kFirstLine) + "\n" + std::string(kPageField) + "\t" + pageAddress.str() + "\n";
  // An answer with a tab, CR or LF in any field is left out, since such a value would split or
  // shift the line's tab-separated fields.
  for (const StoredAnswer& answer : answers) {
    const bool fits = FitsInField(answer.address.view()) && FitsInField(answer.localName.view()) &&
                      FitsInField(answer.etag.view()) && FitsInField(answer.lastModified.view()) &&
                      FitsInField(answer.contentType.view());
    if (!fits) continue;
    text += std::string(kFileField) + "\t" + answer.address.str() + "\t" + answer.localName.str() + "\t" +
            answer.etag.str() + "\t" + answer.lastModified.str() + "\t" + answer.contentType.str() + "\n";
  }
  return text;
}

std::vector<StoredAnswer> ReadValidatorsText(std::string_view text, const Text& pageAddress) {
  std::vector<StoredAnswer> answers;
  std::size_t start = 0;
  bool known = false;      // the first line was ours
  bool samePage = false;   // the page line named `pageAddress`
  for (int lineNumber = 0; start < text.size(); ++lineNumber) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (lineNumber == 0) {
      known = line == kFirstLine;
      if (!known) return {};
      continue;
    }
    const std::vector<std::string_view> fields = Fields(line);
    // A page line applies to the file lines after it; only file lines that follow a page line
    // naming pageAddress are taken.
    if (fields.size() == 2 && fields[0] == kPageField) {
      samePage = fields[1] == pageAddress.view();
      continue;
    }
    if (!samePage || fields.size() != 6 || fields[0] != kFileField) continue;
    // Skips an address that is not http or https, a local name outside the data folder, and a line
    // with neither an ETag nor a Last-Modified, since such a line could make no conditional
    // request.
    if (!IsWebAddress(fields[1]) || !IsPlainFileName(fields[2]) || (fields[3].empty() && fields[4].empty())) continue;
    answers.push_back({Text::FromBytesUpToZero(fields[1]), Text::FromBytesUpToZero(fields[2]),
                       Text::FromBytesUpToZero(fields[3]), Text::FromBytesUpToZero(fields[4]),
                       Text::FromBytesUpToZero(fields[5])});
  }
  // The collected answers are returned only when the last page line seen names pageAddress.
  return samePage ? answers : std::vector<StoredAnswer>{};
}

void CopyValidators::ReadEarlier(const Text& earlierDataPath, const Text& pageAddress) {
  // Both fields are cleared and repointed first, so a call that finds no usable file leaves no
  // entries from an earlier call.
  earlier_.clear();
  earlierDataPath_ = earlierDataPath;
  const Text file = ConcatText(earlierDataPath, kValidatorsFileName);
  if (!IsRealFolder(earlierDataPath) || !IsRegularFileUpTo(file, kLargestFile)) return;
  const Bytes text = ReadWholeFile(file);
  for (StoredAnswer& answer : ReadValidatorsText(text.view(), pageAddress)) {
    const std::string key = AddressKey(answer.address.view());
    earlier_.emplace(key, std::move(answer));
  }
}

std::vector<std::string> CopyValidators::ConditionsFor(const std::string& key) const {
  const auto found = earlier_.find(key);
  if (found == earlier_.end()) return {};
  std::vector<std::string> lines;
  if (!found->second.etag.empty()) lines.push_back("If-None-Match: " + found->second.etag.str());
  if (!found->second.lastModified.empty()) lines.push_back("If-Modified-Since: " + found->second.lastModified.str());
  return lines;
}

bool CopyValidators::KeepEarlier(const std::string& key, const Text& folder, FetchedFile& fetched) {
  const auto found = earlier_.find(key);
  if (found == earlier_.end()) return false;
  const StoredAnswer& earlier = found->second;
  // A file the earlier copy rewrote is kept as fetched beside it.
  constexpr off_t kAnySize = std::numeric_limits<off_t>::max();
  Text source = ConcatText(earlierDataPath_, kAsFetchedFolder, earlier.localName);
  // The as-fetched copy is preferred because the file under localName may hold rewritten bytes
  // rather than what the server sent; without one, the data folder's file is used.
  const bool asFetched = IsRealFolder(ConcatText(earlierDataPath_, kAsFetchedFolder)) && IsRegularFileUpTo(source, kAnySize);
  if (!asFetched) source = ConcatText(earlierDataPath_, earlier.localName);
  if (!IsRegularFileUpTo(source, kAnySize)) return false;
  const Text temporary = CreateTemporaryFile(folder);
  if (temporary.empty()) return false;
  // When the copy fails, the temporary file is discarded and fetched is left as it was.
  const std::optional<std::uint64_t> size = CopyRegularFile(source, temporary);
  if (!size) {
    DiscardTemporaryFile(temporary);
    return false;
  }
  fetched.temporaryPath = temporary;
  fetched.size = *size;
  fetched.keptFromBefore = true;
  // A 304 may carry fresh validators; what it leaves out stays as stored.
  if (fetched.etag.empty()) fetched.etag = earlier.etag;
  if (fetched.lastModified.empty()) fetched.lastModified = earlier.lastModified;
  fetched.contentType = earlier.contentType;
  ++unchanged_;
  return true;
}

void CopyValidators::RecordSaved(const Text& address, const FetchedFile& fetched, const Text& dataPath,
                                 const Text& path) {
  // Nothing is recorded after StoreNone or when the answer had no validator, so such a file never
  // enters the validators file.
  if (!storing_ || (fetched.etag.empty() && fetched.lastModified.empty())) return;
  // Expects path to lie inside dataPath: the bytes after dataPath's length become the local name.
  const Text name = Text::FromBytesUpToZero(path.view().substr(dataPath.view().size()));
  const Text asFetched = ConcatText(dataPath, kAsFetchedFolder);
  ::mkdir(asFetched.c_str(), 0755);
  ::link(path.c_str(), ConcatText(asFetched, name).c_str());
  // The mkdir and link results are unchecked. An existing folder is fine, and a missing link only
  // means Write leaves this answer out if the file is rewritten.
  saved_.emplace_back(path.str(), StoredAnswer{address, name, fetched.etag, fetched.lastModified, fetched.contentType});
}

bool CopyValidators::Write(const Text& dataPath, const Text& pageAddress,
                           const std::unordered_set<std::string>& rewritten) const {
  std::vector<StoredAnswer> answers;
  const Text asFetched = ConcatText(dataPath, kAsFetchedFolder);
  for (const auto& [path, answer] : saved_) {
    const Text link = ConcatText(asFetched, answer.localName);
    // A rewritten file's answer is kept only while its as-fetched link exists, since without that
    // link a later 304 could not restore the fetched bytes.
    if (!rewritten.contains(path)) {
      ::unlink(link.c_str());  // the file itself is as fetched
      answers.push_back(answer);
    } else if (IsRegularFileUpTo(link, std::numeric_limits<off_t>::max())) {
      answers.push_back(answer);
    }
  }
  ::rmdir(asFetched.c_str());  // only when no rewritten file needs it
  // With no answers, no validators file is written and the call reports success.
  if (answers.empty()) return true;
  return WriteWholeFile(ConcatText(dataPath, kValidatorsFileName), Bytes(ValidatorsText(pageAddress, answers)));
}

}  // namespace lumivex
