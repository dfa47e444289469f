/*
 * Gathers the output of pages that run side by side behind one mutex. Each page's latest figures
 * are kept in running_ under its list line number. When the page finishes, those figures are
 * folded into finished_, so the totals never drop. After every event the progress line is redrawn
 * from those totals. PageControls cuts a page's status text into whole lines for PageLine.
 */
#include "batch/batch_output.h"

#include "cli/quiet_lines.h"
#include "grab/run/progress_report.h"

namespace lumivex::batch {

std::string BatchProgressText(const BatchFigures& figures) {
  std::string text = "网页 " + std::to_string(figures.pagesFinished) + " / " + std::to_string(figures.pagesStarted) +
                     "，已完成 " + std::to_string(figures.filesDone) + " / " + std::to_string(figures.filesTotal) +
                     " 个文件，";
  // The failure count appears only once a file has failed.
  if (figures.filesFailed > 0) text += "失败 " + std::to_string(figures.filesFailed) + " 个，";
  return text + SizeText(figures.bytes).str();
}

namespace {

// Only the file figures are added here; pages are counted by their own events.
void AddTo(BatchFigures& figures, const RunProgress& progress) {
  figures.filesDone += progress.filesDone;
  figures.filesTotal += progress.filesTotal;
  figures.filesFailed += progress.filesFailed;
  figures.bytes += progress.bytes;
}

}  // namespace

BatchOutput::BatchOutput(bool quiet, std::FILE* progress, cli::StatusLogFile* log)
    : quiet_(quiet), progressOut_(progress), log_(log) {}

// The line is cleared with a carriage return and an erase-to-end-of-line escape, the output line
// is printed, and the progress line is then redrawn. This keeps the progress line below the
// printed lines. The log gets the line with "\r\n".
void BatchOutput::Print(const std::string& line) {
  if (log_ != nullptr) log_->Append(Text::FromBytesUpToZero(line + "\r\n"));
  if (progressShown_) std::fputs("\r\x1b[K", progressOut_);
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
  if (progressShown_) DrawProgress();
}

void BatchOutput::PageLine(long page, std::string_view line) {
  const std::lock_guard lock(mutex_);
  // In quiet mode, lines it drops still reach the log, with their prefix.
  if (quiet_ && !cli::KeptWhenQuiet(line)) {
    if (log_ != nullptr) log_->Append(Text::FromBytesUpToZero("[" + std::to_string(page) + "] " + std::string(line) + "\r\n"));
    return;
  }
  Print("[" + std::to_string(page) + "] " + std::string(line));
}

void BatchOutput::BatchLine(std::string_view line) {
  const std::lock_guard lock(mutex_);
  Print(std::string(line));
}

void BatchOutput::PageStarted(long page) {
  const std::lock_guard lock(mutex_);
  ++finished_.pagesStarted;
  // This inserts zeroed figures, so the page is known before its first report.
  running_[page];
  DrawProgress();
}

void BatchOutput::PageProgress(long page, const RunProgress& progress) {
  const std::lock_guard lock(mutex_);
  running_[page] = progress;
  DrawProgress();
}

void BatchOutput::PageFinished(long page) {
  const std::lock_guard lock(mutex_);
  // A page that never started only raises pagesFinished.
  const auto found = running_.find(page);
  if (found != running_.end()) {
    AddTo(finished_, found->second);
    running_.erase(found);
  }
  ++finished_.pagesFinished;
  DrawProgress();
}

BatchFigures BatchOutput::Figures() {
  const std::lock_guard lock(mutex_);
  return Totals();
}

// The last figures of running pages are added in, so the totals grow as files arrive rather than
// jumping when a page ends.
BatchFigures BatchOutput::Totals() const {
  BatchFigures figures = finished_;
  for (const auto& [page, progress] : running_) AddTo(figures, progress);
  return figures;
}

void BatchOutput::EndProgress() {
  const std::lock_guard lock(mutex_);
  if (!progressShown_) return;
  std::fputs("\n", progressOut_);
  std::fflush(progressOut_);
  // Once this is false, Print neither erases nor redraws the progress line.
  progressShown_ = false;
}

void BatchOutput::DrawProgress() {
  // Without a terminal, progressShown_ stays false and no escape codes are ever written.
  if (progressOut_ == nullptr) return;
  std::fprintf(progressOut_, "\r%s\x1b[K", BatchProgressText(Totals()).c_str());
  std::fflush(progressOut_);
  progressShown_ = true;
}

PageControls::PageControls(BatchOutput& output, long page, Text address, Text mainPagePath)
    : MemoryControls(std::move(address), std::move(mainPagePath)), output_(output), page_(page) {}

PageControls::~PageControls() {
  if (!unfinished_.empty()) output_.PageLine(page_, unfinished_);
}

// Pieces may end mid-line, so only text up to each '\n' is printed. For example, "ab\r\ncd" prints
// "ab" and keeps "cd" until more arrives or the destructor runs.
void PageControls::OnStatusAppended(const Text& piece) {
  unfinished_ += piece.str();
  std::size_t start = 0;
  for (std::size_t end = unfinished_.find('\n'); end != std::string::npos; end = unfinished_.find('\n', start)) {
    std::size_t lineEnd = end;
    // The check lineEnd > start keeps an empty line ("\n") from reading the byte before it.
    if (lineEnd > start && unfinished_[lineEnd - 1] == '\r') --lineEnd;
    output_.PageLine(page_, std::string_view(unfinished_).substr(start, lineEnd - start));
    start = end + 1;
  }
  unfinished_.erase(0, start);
}

}  // namespace lumivex::batch
