#include "cli/quiet_lines.h"

namespace lumivex::cli {

bool KeptWhenQuiet(std::string_view line) {
  for (const std::string_view outcomeStart : {"共保存", "主页面未保存：", "离线检查："}) {
    if (line.starts_with(outcomeStart)) return true;
  }
  return line.find("失败") != std::string_view::npos;
}

}  // namespace lumivex::cli
