#include "grab/run/run_cut_off.h"

namespace lumivex {

Text CutOffWord(CutOffReason reason) {
  switch (reason) {
    case CutOffReason::stopped: return "已停止";
    case CutOffReason::timedOut: return "超时";
    case CutOffReason::none: break;
  }
  return "";
}

Text CutOffLine(CutOffReason reason, std::chrono::seconds timeout, int notFetched) {
  const Text count = ConcatText("未下载 ", NumberToText(static_cast<double>(notFetched)), " 个文件");
  if (reason == CutOffReason::timedOut) {
    return ConcatText(ConcatText("超时：运行超过 ", NumberToText(static_cast<double>(timeout.count())), " 秒，"),
                      count);
  }
  return ConcatText(CutOffWord(reason), "：", count);
}

RunCutOff::RunCutOff(const RunOptions& options)
    : stopRequested_(options.stopRequested),
      timeout_(options.runTimeout),
      deadline_(std::chrono::steady_clock::now() + options.runTimeout) {}

CutOffReason RunCutOff::Check() {
  if (reason_ != CutOffReason::none) return reason_;
  if (stopRequested_ != nullptr && stopRequested_->load()) {
    reason_ = CutOffReason::stopped;
  } else if (std::chrono::steady_clock::now() >= deadline_) {
    reason_ = CutOffReason::timedOut;
  }
  return reason_;
}

}  // namespace lumivex
