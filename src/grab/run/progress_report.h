// Tells the front end how far a run is, from the run's record and the bytes
// its fetch session has received, no more often than an interval allows.
#pragma once

#include <chrono>

#include "grab/run/run_record.h"
#include "grab/run/run_controls.h"
#include "primitives/fetch/fetch_session.h"

namespace lumivex {

class ProgressReport {
 public:
  ProgressReport(RunControls& controls, const RunRecord& record, const FetchSession& session,
                 std::chrono::milliseconds interval);

  // The figures now: the page counts as one file, done once it is saved. A
  // failed file is counted apart, never as done, so a stopped run or one
  // with failures never shows a full bar.
  RunProgress Figures() const;
  // Reports the figures when they changed and the interval has passed since
  // the last report.
  void Update();
  // Reports the final figures, whatever the interval.
  void Finish();

 private:
  RunControls& controls_;
  const RunRecord& record_;
  const FetchSession& session_;
  std::chrono::milliseconds interval_;
  std::chrono::steady_clock::time_point lastReport_{};
  RunProgress last_;
};

// "已完成 n / N 个文件，x MB", with "失败 m 个，" before the size once a file
// failed. The size is given by SizeText.
Text ProgressText(const RunProgress& progress);

// A byte count as a person reads it: "x.x MB" from 1 MB on, "x.x KB" from
// 1 KB on, "n 字节" below (a small copy never reads "0.0 MB").
Text SizeText(std::uint64_t bytes);

// The line after the offline check of a copy that lacks resources:
// "副本不完整：未保存 N 个资源，打开时需联网".
Text IncompleteCopyLine(int notSaved);

}  // namespace lumivex
