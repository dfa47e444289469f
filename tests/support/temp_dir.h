// Temporary folders for tests, and reading and writing the files in them.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace lumivex::test {

// A fresh folder under the system's temporary folder, removed with everything
// in it when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  // Absolute, without a trailing "/".
  const std::string& path() const { return path_; }
  // path() + "/" + name.
  std::string File(std::string_view name) const;
  // Writes `contents` to `name` (parent folders created) and returns its full path.
  std::string Write(std::string_view name, std::string_view contents) const;
  // The whole file, or "" when it cannot be read.
  std::string Read(std::string_view name) const;
  bool Exists(std::string_view name) const;

 private:
  std::string path_;
};

// Whole-file helpers for absolute paths; a failed write fails the test.
std::string ReadFileContents(const std::string& path);
void WriteFileContents(const std::string& path, std::string_view contents);

// The names in a folder, sorted; temporary files left behind show up here.
std::vector<std::string> FolderEntries(const std::string& folder);
// The hidden names among them: a run's staging folder and lock file, which a
// finished run leaves none of.
std::vector<std::string> HiddenEntries(const std::string& folder);

// Every file under `folder` with its contents, by its path relative to the
// folder; hidden entries (a run's staging folder and lock file among them) and
// what they hold are left out: what a person opening the folder sees.
std::map<std::string, std::string> FilesUnder(const std::string& folder);

}  // namespace lumivex::test
