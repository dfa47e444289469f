/*
 * Builds progress figures from the run record and the session's byte count, reports them through
 * the controls when they change, and formats figures and byte sizes as status text.
 */
#include "grab/run/progress_report.h"

#include <algorithm>
#include <cstdio>

#include "grab/run/status_texts.h"

namespace lumivex {

ProgressReport::ProgressReport(RunControls& controls, const RunRecord& record, const FetchSession& session,
                               std::chrono::milliseconds interval)
    : controls_(controls), record_(record), session_(session), interval_(interval) {}

RunProgress ProgressReport::Figures() const {
  RunProgress progress;
  progress.filesDone = record_.savedFiles();
  progress.filesFailed = record_.failures();
  // The total is the page plus the planned files, raised to done plus failed so the bar never
  // passes its end: 3 planned, 4 done and 1 failed give 5 rather than 4.
  progress.filesTotal = std::max(1 + record_.plannedFiles(), progress.filesDone + progress.filesFailed);
  progress.bytes = session_.BytesReceived();
  return progress;
}

void ProgressReport::Update() {
  const RunProgress now = Figures();
  if (now.filesDone == last_.filesDone && now.filesFailed == last_.filesFailed &&
      now.filesTotal == last_.filesTotal && now.bytes == last_.bytes) {
    return;
  }
  const auto clock = std::chrono::steady_clock::now();
  if (clock - lastReport_ < interval_) return;
  lastReport_ = clock;
  // last_ changes only when a report is sent, so a change held back by the interval is still seen
  // as a change by the next Update.
  last_ = now;
  controls_.ReportProgress(now);
}

void ProgressReport::Finish() {
  last_ = Figures();
  last_.finished = true;
  controls_.ReportProgress(last_);
}

Text ProgressText(const RunProgress& progress) {
  Text shown = ConcatText(ConcatText(status::kProgressDone, NumberToText(progress.filesDone), status::kProgressOf),
                          NumberToText(progress.filesTotal), status::kProgressFiles);
  if (progress.filesFailed > 0) {
    shown = ConcatText(shown, status::kProgressFailed, NumberToText(progress.filesFailed), status::kProgressFailedEnd);
  }
  return ConcatText(shown, SizeText(progress.bytes));
}

Text SizeText(std::uint64_t bytes) {
  constexpr double kKilobyte = 1024.0;
  constexpr double kMegabyte = 1024.0 * 1024.0;
  const double amount = static_cast<double>(bytes);
  // Below 1 KB the whole count is shown with the byte unit.
  if (amount < kKilobyte) return ConcatText(NumberToText(amount), status::kBytes);
  char figure[32];
  // 1023.95 KB and more would round to "1024.0 KB": that is 1.0 MB.
  const bool inMegabytes = amount >= kMegabyte - 0.05 * kKilobyte;
  std::snprintf(figure, sizeof figure, "%.1f", amount / (inMegabytes ? kMegabyte : kKilobyte));
  return ConcatText(figure, inMegabytes ? status::kMegabytes : status::kKilobytes);
}

Text IncompleteCopyLine(int notSaved) {
  return ConcatText(status::kIncompleteCopy, NumberToText(notSaved), status::kIncompleteCopyEnd);
}

}  // namespace lumivex
