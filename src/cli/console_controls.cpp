#include "cli/console_controls.h"

#include <cstdio>

#include "cli/quiet_lines.h"

namespace lumivex::cli {

ConsoleControls::ConsoleControls(Text pageAddress, StatusEcho echo)
    : MemoryControls(std::move(pageAddress)), echo_(echo) {}

void ConsoleControls::OnStatusAppended(const Text& piece) {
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
  std::fwrite(bytes.data(), 1, bytes.size(), stdout);
  std::fflush(stdout);
  atLineStart_ = bytes.back() == '\n';
}

}  // namespace lumivex::cli
