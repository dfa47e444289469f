#include "cli/output_path.h"

#include <filesystem>
#include <system_error>

namespace lumivex::cli {
namespace {

namespace fs = std::filesystem;

bool NamesFolder(const std::string& given, const fs::path& absolute) {
  if (given.ends_with('/')) return true;
  const fs::path last = fs::path(given).filename();
  if (last == "." || last == "..") return true;
  std::error_code ignored;
  return fs::is_directory(absolute, ignored);
}

}  // namespace

OutputPath PrepareOutputPath(const std::string& given) {
  std::error_code failure;
  fs::path path = fs::absolute(given, failure);
  if (failure) return {"", "cannot use the path " + given + ": " + failure.message()};
  if (NamesFolder(given, path)) path /= "index.html";
  // "out/./index.html" and "a/../b" would reach the status log as written.
  path = path.lexically_normal();

  const fs::path folder = path.parent_path();
  fs::create_directories(folder, failure);
  if (failure) return {"", "cannot create the folder " + folder.string() + ": " + failure.message()};
  return {path.string(), ""};
}

}  // namespace lumivex::cli
