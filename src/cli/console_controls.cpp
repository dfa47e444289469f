#include "cli/console_controls.h"

#include <cstdio>

#include "cli/quiet_lines.h"
#include "grab/run/progress_report.h"

namespace lumivex::cli {

ConsoleControls::ConsoleControls(Text pageAddress, StatusEcho echo, std::FILE* progress)
    : MemoryControls(std::move(pageAddress)), echo_(echo), progressOut_(progress) {}

void ConsoleControls::ReportProgress(const RunProgress& progress) {
  if (progressOut_ == nullptr) return;
  progressLine_ = ProgressText(progress).str();
  DrawProgress();
  if (progress.finished) {
    // The final figures stay on their own line above the summary.
    std::fputs("\n", progressOut_);
    std::fflush(progressOut_);
    progressLine_.clear();
  }
}

// "\r", the figures, and the rest of the line cleared (a shorter line after a
// longer one leaves nothing behind).
void ConsoleControls::DrawProgress() {
  if (progressOut_ == nullptr || progressLine_.empty()) return;
  std::fprintf(progressOut_, "\r%s\x1b[K", progressLine_.c_str());
  std::fflush(progressOut_);
}

void ConsoleControls::EraseProgress() {
  if (progressOut_ == nullptr || progressLine_.empty()) return;
  std::fputs("\r\x1b[K", progressOut_);
  std::fflush(progressOut_);
}

void ConsoleControls::OnStatusAppended(const Text& piece) {
  if (log_ != nullptr) log_->Append(piece);
  const std::string plain = ReplaceText(piece, "\r\n", "\n", true).str();
  if (echo_ == StatusEcho::EveryLine) {
    Print(plain);
    return;
  }
  // A piece may end in the middle of a line: a line is judged once it is whole.
  unfinishedLine_ += plain;
  PrintKeptLines();
}

void ConsoleControls::PrintKeptLines() {
  std::size_t start = 0;
  for (std::size_t end = unfinishedLine_.find('\n'); end != std::string::npos;
       end = unfinishedLine_.find('\n', start)) {
    const std::string_view line(unfinishedLine_.data() + start, end - start);
    if (KeptWhenQuiet(line)) Print(std::string(line) + "\n");
    start = end + 1;
  }
  unfinishedLine_.erase(0, start);
}

void ConsoleControls::FinishOutput() {
  if (echo_ == StatusEcho::OutcomeLines && !unfinishedLine_.empty()) {
    if (KeptWhenQuiet(unfinishedLine_)) Print(unfinishedLine_);
    unfinishedLine_.clear();
  }
  if (!atLineStart_) Print("\n");
}

void ConsoleControls::Print(const std::string& bytes) {
  if (bytes.empty()) return;
  // A terminal shows both streams on one screen: the log line goes where the
  // progress line was, which is drawn again below it.
  EraseProgress();
  std::fwrite(bytes.data(), 1, bytes.size(), stdout);
  std::fflush(stdout);
  atLineStart_ = bytes.back() == '\n';
  if (atLineStart_) DrawProgress();
}

}  // namespace lumivex::cli
