#include "cli/quiet_lines.h"

namespace lumivex::cli {

bool KeptWhenQuiet(std::string_view line) {
  // The list after the summary repeats failures already printed as they
  // happened (a stop's unfetched files are counted by its own line).
  for (const std::string_view listed : {"失败：", "……共 "}) {
    if (line.starts_with(listed)) return false;
  }
  // The outcome, and a stop or the run's time cutting it short.
  for (const std::string_view outcomeStart :
       {"共保存", "主页面未保存：", "离线检查：", "副本不完整：", "已停止：", "超时："}) {
    if (line.starts_with(outcomeStart)) return true;
  }
  // Failures, and what a run could not do: a rewrite refused, a data folder
  // or a default path that could not be used; why it waits, and what it
  // found beside the page and left alone.
  for (const std::string_view trouble : {"失败", "未改写", "未保存任何资源", "未指定默认保存地址", "不校验 HTTPS 证书",
                                         "引用过多", "等待另一个运行完成", "遗留文件未处理"}) {
    if (line.find(trouble) != std::string_view::npos) return true;
  }
  return false;
}

}  // namespace lumivex::cli
