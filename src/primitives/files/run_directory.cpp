// RunDirectory: the folder where the program keeps its counter and list files.
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "primitives/files/files.h"

namespace lumivex {
namespace {

std::string WithoutTrailingSlashes(std::string folder) {
  while (!folder.empty() && folder.back() == '/') folder.pop_back();
  return folder;
}

std::string EnvironmentValue(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

std::string ExecutableFolder() {
  std::error_code error;
  const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return {};
  return WithoutTrailingSlashes(executable.parent_path().string());
}

std::string HomeFolder() {
  std::string home = EnvironmentValue("HOME");
  if (!home.empty()) return home;
  if (const passwd* user = ::getpwuid(::getuid()); user && user->pw_dir) return user->pw_dir;
  return {};
}

// $XDG_DATA_HOME/lumivex, or ~/.local/share/lumivex; relative values of
// XDG_DATA_HOME are ignored, as the XDG rules ask.
std::string UserDataFolder() {
  std::string dataHome = EnvironmentValue("XDG_DATA_HOME");
  if (dataHome.empty() || dataHome.front() != '/') {
    const std::string home = HomeFolder();
    if (home.empty()) return {};
    dataHome = home + "/.local/share";
  }
  return WithoutTrailingSlashes(dataHome) + "/lumivex";
}

// A build folder or an unpacked copy keeps its files beside the program. An
// installed program's bin/ is shared with every other program, and with a
// prefix such as ~/.local it is writable too: its files go to the user's
// data folder instead.
bool IsOwnWritableFolder(const std::string& executableFolder) {
  if (executableFolder.empty() || ::access(executableFolder.c_str(), W_OK) != 0) return false;
  return std::filesystem::path(executableFolder).filename() != "bin";
}

void CreateFoldersIfMissing(const std::string& folder) {
  std::error_code ignored;
  std::filesystem::create_directories(folder, ignored);
}

}  // namespace

bool RunsInstalled() {
  return EnvironmentValue("LUMIVEX_HOME").empty() && !IsOwnWritableFolder(ExecutableFolder());
}

Text RunDirectory() {
  if (const std::string home = EnvironmentValue("LUMIVEX_HOME"); !home.empty()) {
    const std::string folder = WithoutTrailingSlashes(home);
    if (!folder.empty()) CreateFoldersIfMissing(folder);
    return Text(folder.c_str());
  }
  const std::string executableFolder = ExecutableFolder();
  if (IsOwnWritableFolder(executableFolder)) return Text(executableFolder.c_str());
  const std::string dataFolder = UserDataFolder();
  if (dataFolder.empty()) return Text(executableFolder.c_str());
  CreateFoldersIfMissing(dataFolder);
  return Text(dataFolder.c_str());
}

}  // namespace lumivex
