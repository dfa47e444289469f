// Where the pages of a batch print: whole lines on standard output, each
// prefixed with its page's list line number ("[3] …") so that pages running
// side by side can be told apart, the log file, and one progress line for the
// whole batch on a terminal. Shared by every page: thread-safe.
#pragma once

#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <unordered_map>

#include "cli/status_log_file.h"
#include "grab/run/memory_controls.h"

namespace lumivex::batch {

struct BatchFigures {
  long pagesStarted = 0;
  long pagesFinished = 0;
  long filesDone = 0;
  long filesTotal = 0;
  long filesFailed = 0;
  std::uint64_t bytes = 0;
};

// "网页 3 / 40，已完成 n / N 个文件，x MB" (with "失败 m 个，" once a file failed).
std::string BatchProgressText(const BatchFigures& figures);

class BatchOutput {
 public:
  // `quiet`: only the lines --quiet keeps (cli/quiet_lines.h). `progress`:
  // where the progress line is drawn (a terminal), or null.
  BatchOutput(bool quiet, std::FILE* progress, cli::StatusLogFile* log = nullptr);

  // One whole line of a page, without its line end.
  void PageLine(long page, std::string_view line);
  // A line of the batch itself (a bad list line, the summary).
  void BatchLine(std::string_view line);

  void PageStarted(long page);
  void PageProgress(long page, const RunProgress& progress);
  // The page's last figures stay in the totals.
  void PageFinished(long page);
  BatchFigures Figures();
  // The last progress figures stay on their own line.
  void EndProgress();

 private:
  void Print(const std::string& line);  // with the mutex held
  void DrawProgress();
  BatchFigures Totals() const;  // with the mutex held

  std::mutex mutex_;
  bool quiet_;
  std::FILE* progressOut_;
  cli::StatusLogFile* log_;
  bool progressShown_ = false;
  BatchFigures finished_;  // the pages done, and the count of pages
  std::unordered_map<long, RunProgress> running_;
};

// A page's boxes: the status text is kept in memory as a single run keeps it,
// and each whole line goes to the batch's output with the page's prefix.
class PageControls : public MemoryControls {
 public:
  PageControls(BatchOutput& output, long page, Text address, Text mainPagePath);
  // Prints what is left of an unfinished last line.
  ~PageControls() override;

  void ReportProgress(const RunProgress& progress) override { output_.PageProgress(page_, progress); }

 protected:
  void OnStatusAppended(const Text& piece) override;

 private:
  BatchOutput& output_;
  long page_;
  std::string unfinished_;
};

}  // namespace lumivex::batch
