// A batch: every page of a list copied into one folder, a few side by side,
// each by its own run of the engine, sharing one data folder.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <istream>
#include <string>

#include "batch/batch_output.h"
#include "batch/shard.h"
#include "grab/run/run_options.h"

namespace lumivex::batch {

struct BatchSettings {
  Text folder;            // where the pages go (absolute, with its last "/"); made when missing
  Shard shard;            // which addresses of the list are this batch's
  int pagesAtOnce = 6;    // pages copied side by side
  RunOptions options;     // for every page; `jobs` and `jobsPerHost` bound the batch's transfers in all
};

struct BatchOutcome {
  long pages = 0;       // addresses taken from the list, bad lines included
  long copied = 0;      // copies whole
  long incomplete = 0;  // copies saved with failed resources (exit status 3)
  long failed = 0;      // pages not saved, and bad lines
  long badLines = 0;
  std::uint64_t files = 0;  // the saved pages and the distinct data files
  std::uint64_t bytes = 0;  // their sizes
  std::chrono::milliseconds time{0};
  bool stopped = false;     // a stop came before every page was copied
  int exitStatus = 0;       // the worst of the pages' (cli/exit_status.h)
};

// The worse of two exit statuses: a page not saved (1) over a page saved
// with failures (3) over everything saved (0).
int WorseExitStatus(int a, int b);

// Copies every address of `list` (AddressList) into settings.folder, the
// pages under PageFileName, the resources into one data folder "data/" that
// all pages share. Pages start in list order, at most pagesAtOnce at a time;
// once `stop` is set no page starts and those running finish their copies as
// a stopped run does. Prints through `output`, ending with the summary line.
BatchOutcome RunBatch(std::istream& list, const BatchSettings& settings, BatchOutput& output,
                      const std::atomic<bool>* stop = nullptr);

// "批量完成：网页 N 个，已复制 A 个，不完整 B 个，失败 C 个（其中地址有误 D 行）；共保存 F 个文件，S；用时 T 秒"
std::string BatchSummaryLine(const BatchOutcome& outcome);

}  // namespace lumivex::batch
