/*
 * Opens the --warc archive writer and its exchange observer only when a path is given, and reports
 * a failed final write on standard error.
 */
#include "cli/run_archive.h"

#include <cstdio>

#include "cli/cli_args.h"
#include "cli/output_path.h"

namespace lumivex::cli {

std::string RunArchive::Open(const std::optional<std::string>& path) {
  if (!path) return "";
  path_ = *path;
  const OutputPath prepared = PrepareFilePath(path_);
  if (!prepared.error.empty()) return prepared.error;
  writer_.emplace(Text::FromBytesUpToZero(prepared.mainPagePath), VersionText());
  if (!writer_->ok()) return "无法写入文件：" + path_;
  // Made only after the writer opened, so exchanges() stays null whenever no writable archive
  // exists.
  exchanges_.emplace(*writer_);
  return "";
}

bool RunArchive::Finish() {
  if (!writer_ || writer_->Finish()) return true;
  std::fprintf(stderr, "lumivex-cli: 无法写入文件：%s\n", path_.c_str());
  return false;
}

}  // namespace lumivex::cli
