// Why a run fetches nothing more before its plan is done: the one place that
// knows it, asked by every stage, and the check the fetch loop makes for it.
#pragma once

#include <atomic>
#include <chrono>

#include "grab/run/run_options.h"
#include "primitives/text/text.h"

namespace lumivex {

// Each reason ends the fetching: what is queued is cancelled, what is in
// flight abandoned, and the copy finished from what was saved.
enum class CutOffReason {
  none,
  stopped,            // the person asked the run to stop
  timedOut,           // the run's whole time (RunOptions::runTimeout) is over
  overBudget,         // the run's byte budget is spent
  tooManyReferences,  // the run recorded as many references as it may
  cannotWrite,        // the data folder cannot hold files
};

// The word the log uses for a reason ("已停止", "超时", "数据过大", "引用过多",
// "无法写入文件"); empty for none.
Text CutOffWord(CutOffReason reason);

// A stop and the end of the run's time keep what had come whole before them
// and count the rest in one line; the other reasons fail each planned fetch
// with their word.
bool KeepsWhatCameWhole(CutOffReason reason);

// The one line a stopped or timed-out run logs after its passes: "已停止：未下载
// N 个文件", "超时：运行超过 S 秒，未下载 N 个文件".
Text CutOffLine(CutOffReason reason, std::chrono::seconds timeout, int notFetched);

class RunCutOff {
 public:
  // The run's time counts from here.
  explicit RunCutOff(const RunOptions& options);

  // A reason already given, else a stop asked for or the run's time over;
  // once due it stays due, with the first reason seen. Cheap enough for
  // every turn of a loop.
  CutOffReason Check();
  bool Due() { return Check() != CutOffReason::none; }
  // Ends the run's fetching for `reason`, unless an earlier reason stands.
  void CutOff(CutOffReason reason);
  CutOffReason reason() const { return reason_; }
  std::chrono::seconds timeout() const { return timeout_; }
  // When the run's time is over.
  std::chrono::steady_clock::time_point deadline() const { return deadline_; }

 private:
  const std::atomic<bool>* stopRequested_;
  std::chrono::seconds timeout_;
  std::chrono::steady_clock::time_point deadline_;
  CutOffReason reason_ = CutOffReason::none;
};

}  // namespace lumivex
