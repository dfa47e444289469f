#include "batch/batch_run.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "batch/address_list.h"
#include "batch/page_name.h"
#include "cli/exit_status.h"
#include "grab/commit/leftovers.h"
#include "grab/run/progress_report.h"
#include "grab/run/shared_files.h"
#include "grab/run_driver.h"
#include "primitives/files/files.h"

namespace lumivex::batch {
namespace {

std::uint64_t FileSize(const Text& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 ? static_cast<std::uint64_t>(info.st_size) : 0;
}

// The pages waiting for a free place: at most as many as run at once, so the
// list is read only as fast as pages are copied.
class PageQueue {
 public:
  explicit PageQueue(std::size_t most) : most_(most) {}

  // Waits for room; false once the batch is stopping.
  bool Push(ListLine line, const std::atomic<bool>* stop) {
    std::unique_lock lock(mutex_);
    // A signal handler sets the stop without a notify: it is looked at between waits.
    while (waiting_.size() >= most_ && !Stopping(stop)) changed_.wait_for(lock, kStopCheck);
    if (Stopping(stop)) return false;
    waiting_.push_back(std::move(line));
    changed_.notify_all();
    return true;
  }
  // Waits for a page; nullopt once the list is done (or stopping) and nothing waits.
  std::optional<ListLine> Pop(const std::atomic<bool>* stop) {
    std::unique_lock lock(mutex_);
    while (waiting_.empty() && !ended_ && !Stopping(stop)) changed_.wait_for(lock, kStopCheck);
    if (waiting_.empty() || Stopping(stop)) return std::nullopt;
    ListLine line = std::move(waiting_.front());
    waiting_.pop_front();
    changed_.notify_all();
    return line;
  }
  void End() {
    const std::lock_guard lock(mutex_);
    ended_ = true;
    changed_.notify_all();
  }
  // A stop is seen by a waiting Push or Pop within this time.
  static constexpr std::chrono::milliseconds kStopCheck{100};

 private:
  static bool Stopping(const std::atomic<bool>* stop) { return stop != nullptr && stop->load(); }

  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<ListLine> waiting_;
  std::size_t most_;
  bool ended_ = false;
};

// What the pages add up to, kept as they end.
class Tally {
 public:
  void BadLine() {
    const std::lock_guard lock(mutex_);
    ++outcome_.pages;
    ++outcome_.badLines;
    ++outcome_.failed;
    outcome_.exitStatus = WorseExitStatus(outcome_.exitStatus, cli::kExitPageNotSaved);
  }
  void Page(const RunOutcome& run) {
    const int status = cli::ExitStatusFor(run);
    const std::uint64_t pageBytes = run.mainPageSaved ? FileSize(run.mainPagePath) : 0;
    const std::lock_guard lock(mutex_);
    ++outcome_.pages;
    if (status == cli::kExitAllSaved) ++outcome_.copied;
    if (status == cli::kExitResourceFailed) ++outcome_.incomplete;
    if (status == cli::kExitPageNotSaved) ++outcome_.failed;
    if (run.mainPageSaved) {
      ++outcome_.files;
      outcome_.bytes += pageBytes;
    }
    outcome_.exitStatus = WorseExitStatus(outcome_.exitStatus, status);
  }
  BatchOutcome Result() {
    const std::lock_guard lock(mutex_);
    return outcome_;
  }

 private:
  std::mutex mutex_;
  BatchOutcome outcome_;
};

void CopyPage(const ListLine& line, const BatchSettings& settings, const RunOptions& options, BatchOutput& output,
              Tally& tally) {
  output.PageStarted(line.number);
  RunOutcome outcome;
  {
    PageControls controls(output, line.number, line.address,
                          ConcatText(settings.folder, PageFileName(line.address)));
    JobState job;
    outcome = RunGrab(controls, job, options);
  }
  output.PageFinished(line.number);
  tally.Page(outcome);
}

void RemoveTree(const Text& path) {
  std::error_code error;
  std::filesystem::remove_all(path.str(), error);
}

}  // namespace

int WorseExitStatus(int a, int b) {
  const auto rank = [](int status) {
    if (status == cli::kExitPageNotSaved) return 2;
    if (status == cli::kExitResourceFailed) return 1;
    return status == cli::kExitAllSaved ? 0 : 3;
  };
  return rank(b) > rank(a) ? b : a;
}

BatchOutcome RunBatch(std::istream& list, const BatchSettings& settings, BatchOutput& output,
                      const std::atomic<bool>* stop) {
  const auto started = std::chrono::steady_clock::now();
  // The bodies as fetched are held in a folder of the batch's own beside the
  // pages (on their file system, so a body moves there by a rename) until the end.
  const Text hold = ConcatText(settings.folder, Text::FromBytesUpToZero(".lumivex-batch-" + std::to_string(::getpid())));
  CreateFolder(hold);
  // What killed runs left in the folder is cleared once here rather than by
  // every page (CopyCommit).
  for (const Text& line : RemoveLeftoversOfAbortedRuns(settings.folder, "")) output.BatchLine(line.str());
  CreateFolder(ConcatText(settings.folder, SharedFiles::kDataFolderName));
  // The batch's transfers are bounded as one run's: -j in all, jobsPerHost to a host.
  SharedFiles shared(hold, FetchLimits{settings.options.jobs, settings.options.jobsPerHost});
  RunOptions options = settings.options;
  options.sharedFiles = &shared;
  options.stopRequested = stop;

  Tally tally;
  PageQueue queue(static_cast<std::size_t>(std::max(1, settings.pagesAtOnce)));
  std::vector<std::thread> workers;
  for (int i = 0; i < std::max(1, settings.pagesAtOnce); ++i) {
    workers.emplace_back([&] {
      while (std::optional<ListLine> line = queue.Pop(stop)) CopyPage(*line, settings, options, output, tally);
    });
  }
  AddressList addresses(list, settings.shard);
  bool stopped = false;
  while (std::optional<ListLine> line = addresses.Next()) {
    if (!line->problem.empty()) {
      output.BatchLine("第 " + std::to_string(line->number) + " 行不是可用的网页地址，已跳过：" + line->problem);
      tally.BadLine();
      continue;
    }
    if (!queue.Push(std::move(*line), stop)) {
      stopped = true;
      break;
    }
  }
  queue.End();
  for (std::thread& worker : workers) worker.join();
  output.EndProgress();
  RemoveTree(hold);

  BatchOutcome outcome = tally.Result();
  outcome.stopped = stopped || (stop != nullptr && stop->load());
  outcome.files += shared.FilesKept();
  outcome.bytes += shared.BytesKept();
  outcome.time = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
  output.BatchLine(BatchSummaryLine(outcome));
  return outcome;
}

std::string BatchSummaryLine(const BatchOutcome& outcome) {
  char seconds[32];
  std::snprintf(seconds, sizeof seconds, "%.1f", static_cast<double>(outcome.time.count()) / 1000.0);
  std::string line = outcome.stopped ? "已停止：" : "";
  line += "批量完成：网页 " + std::to_string(outcome.pages) + " 个，已复制 " + std::to_string(outcome.copied) +
          " 个，不完整 " + std::to_string(outcome.incomplete) + " 个，失败 " + std::to_string(outcome.failed) + " 个";
  if (outcome.badLines > 0) line += "（其中地址有误 " + std::to_string(outcome.badLines) + " 行）";
  line += "；共保存 " + std::to_string(outcome.files) + " 个文件，" + SizeText(outcome.bytes).str() + "；用时 " +
          seconds + " 秒";
  return line;
}

}  // namespace lumivex::batch
