/*
 * Manages a temporary folder owned by one object, whole-file reads and writes, and listings of
 * folders for checks on what a run left behind. TempDir creates its folder in the constructor and
 * removes the whole tree in the destructor. File, Write, Read and Exists resolve names against
 * that folder.
 */
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <stdexcept>
#include <system_error>

namespace lumivex::test {

namespace fs = std::filesystem;

TempDir::TempDir() {
  // mkdtemp replaces the six X's in place with a unique suffix and creates the folder, which is
  // why it is given the string's own writable buffer.
  std::string pattern = (fs::temp_directory_path() / "lumivex-test-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    throw std::runtime_error("cannot create a temporary folder from " + pattern);
  }
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  fs::remove_all(path_, ignored);
}

std::string TempDir::File(std::string_view name) const { return path_ + "/" + std::string(name); }

std::string TempDir::Write(std::string_view name, std::string_view contents) const {
  const std::string full = File(name);
  std::error_code ignored;
  // Parent folders of a nested name such as "sub/a.css" are made first. If that fails, it shows up
  // as a failed write below.
  fs::create_directories(fs::path(full).parent_path(), ignored);
  WriteFileContents(full, contents);
  return full;
}

std::string TempDir::Read(std::string_view name) const { return ReadFileContents(File(name)); }

bool TempDir::Exists(std::string_view name) const {
  std::error_code ignored;
  return fs::exists(File(name), ignored);
}

std::string ReadFileContents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // A missing or unreadable file leaves the stream failed, which yields "".
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFileContents(const std::string& path, std::string_view contents) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(contents.data(), static_cast<std::streamsize>(contents.size()));
  // Closing before the check makes flush errors count as well.
  out.close();
  if (!out) ADD_FAILURE() << "cannot write test file " << path;
}

std::vector<std::string> FolderEntries(const std::string& folder) {
  std::vector<std::string> names;
  // This is the throwing directory_iterator constructor, so a missing folder raises
  // std::filesystem::filesystem_error.
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> HiddenEntries(const std::string& folder) {
  std::vector<std::string> hidden;
  for (const std::string& name : FolderEntries(folder)) {
    if (name[0] == '.') hidden.push_back(name);
  }
  return hidden;
}

std::map<std::string, std::string> FilesUnder(const std::string& folder) {
  std::map<std::string, std::string> files;
  for (auto entry = fs::recursive_directory_iterator(folder); entry != fs::recursive_directory_iterator(); ++entry) {
    if (entry->path().filename().string().starts_with(".")) {
      // Hidden folders are not entered, so their files are skipped; hidden files reach the same
      // continue.
      entry.disable_recursion_pending();
      continue;
    }
    if (entry->is_regular_file()) {
      // Keys are relative paths such as "sub/a.css". A symlink to a file counts as a regular file.
      files[fs::relative(entry->path(), folder).string()] = ReadFileContents(entry->path().string());
    }
  }
  return files;
}

}  // namespace lumivex::test
