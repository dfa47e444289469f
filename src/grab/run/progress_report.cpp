#include "grab/run/progress_report.h"

#include <algorithm>
#include <cstdio>

namespace lumivex {

ProgressReport::ProgressReport(RunControls& controls, const RunRecord& record, const FetchSession& session,
                               std::chrono::milliseconds interval)
    : controls_(controls), record_(record), session_(session), interval_(interval) {}

RunProgress ProgressReport::Figures() const {
  RunProgress progress;
  progress.filesDone = record_.savedFiles() + record_.failures();
  progress.filesTotal = std::max(1 + record_.plannedFiles(), progress.filesDone);
  progress.bytes = session_.BytesReceived();
  return progress;
}

void ProgressReport::Update() {
  const RunProgress now = Figures();
  if (now.filesDone == last_.filesDone && now.filesTotal == last_.filesTotal && now.bytes == last_.bytes) return;
  const auto clock = std::chrono::steady_clock::now();
  if (clock - lastReport_ < interval_) return;
  lastReport_ = clock;
  last_ = now;
  controls_.ReportProgress(now);
}

void ProgressReport::Finish() {
  last_ = Figures();
  last_.finished = true;
  controls_.ReportProgress(last_);
}

Text ProgressText(const RunProgress& progress) {
  char megabytes[32];
  std::snprintf(megabytes, sizeof megabytes, "%.1f", static_cast<double>(progress.bytes) / (1024.0 * 1024.0));
  return ConcatText(ConcatText("已完成 ", NumberToText(progress.filesDone), " / "),
                    ConcatText(NumberToText(progress.filesTotal), " 个文件，", megabytes), " MB");
}

}  // namespace lumivex
