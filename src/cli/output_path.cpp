/*
 * Turns command-line paths into absolute, normalised file paths whose parent folders exist, and
 * system errors into short messages. PrepareOutputPath and PrepareFilePath both go through
 * PrepareFile and differ only in whether a path that names a folder gets index.html added. A
 * failure gives an empty path and a message; at the root CurrentFolder gives an empty path with no
 * message.
 */
#include "cli/output_path.h"

#include <filesystem>
#include <system_error>

namespace lumivex::cli {
namespace {

namespace fs = std::filesystem;

// The spelling is checked before the disk so that a folder not made yet still counts; a failed
// disk check reads as not a folder rather than as an error.
bool NamesFolder(const std::string& given, const fs::path& absolute) {
  if (given.ends_with('/')) return true;
  const fs::path last = fs::path(given).filename();
  if (last == "." || last == "..") return true;
  std::error_code ignored;
  return fs::is_directory(absolute, ignored);
}

}  // namespace

std::string ErrorInWords(const std::error_code& error) {
  switch (static_cast<std::errc>(error.value())) {
    case std::errc::permission_denied:
    case std::errc::operation_not_permitted: return "没有权限";
    case std::errc::not_a_directory:
    case std::errc::file_exists: return "路径中有同名的文件，不是文件夹";
    case std::errc::is_a_directory: return "这是一个文件夹";
    case std::errc::no_space_on_device: return "磁盘已满";
    case std::errc::read_only_file_system: return "文件系统只读";
    case std::errc::filename_too_long: return "名称过长";
    case std::errc::no_such_file_or_directory: return "路径不存在";
    default: return error.message();
  }
}

namespace {

OutputPath PrepareFile(const std::string& given, bool folderMeansIndex) {
  std::error_code failure;
  fs::path path = fs::absolute(given, failure);
  if (failure) return {"", "无法使用路径 " + given + "：" + ErrorInWords(failure)};
  if (folderMeansIndex && NamesFolder(given, path)) path /= "index.html";
  // "out/./index.html" and "a/../b" would reach the status log as written.
  path = path.lexically_normal();

  const fs::path folder = path.parent_path();
  // create_directories reports no error when the folder already exists, so a rerun into the same
  // place passes.
  fs::create_directories(folder, failure);
  if (failure) return {"", "无法创建文件夹 " + folder.string() + "：" + ErrorInWords(failure)};
  return {path.string(), ""};
}

}  // namespace

OutputPath PrepareOutputPath(const std::string& given) { return PrepareFile(given, /*folderMeansIndex=*/true); }

OutputPath PrepareFilePath(const std::string& given) { return PrepareFile(given, /*folderMeansIndex=*/false); }

OutputPath CurrentFolder() {
  std::error_code failure;
  const fs::path here = fs::current_path(failure);
  if (failure) return {"", "无法读取当前文件夹：" + ErrorInWords(failure)};
  // Trailing slashes are stripped down to one character, so "/" survives the loop and is emptied
  // next.
  std::string folder = here.string();
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  // The root: "/" + "/index0.html" would be read as "//index0.html".
  if (folder == "/") folder.clear();
  return {folder, ""};
}

}  // namespace lumivex::cli
