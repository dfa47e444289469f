#include "cli/status_log_file.h"

#include <cerrno>
#include <system_error>

#include "cli/output_path.h"

namespace lumivex::cli {

StatusLogFile StatusLogFile::Open(const std::string& path) {
  StatusLogFile log;
  // "e": the file is not handed to anything the run starts.
  log.file_.reset(std::fopen(path.c_str(), "wbe"));
  if (!log.file_) {
    log.error_ = "无法写入运行状态文件 " + path + "：" + ErrorInWords(std::error_code(errno, std::generic_category()));
  }
  return log;
}

void StatusLogFile::Append(const Text& piece) {
  if (!file_ || piece.empty()) return;
  std::fwrite(piece.c_str(), 1, piece.str().size(), file_.get());
  std::fflush(file_.get());
}

}  // namespace lumivex::cli
