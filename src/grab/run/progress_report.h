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

  // The figures now: the page counts as one file, done once its fetch ended.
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

// "已完成 n / N 个文件，x MB", x with one decimal.
Text ProgressText(const RunProgress& progress);

}  // namespace lumivex
