// The run's boxes for the command line: the status log goes to standard
// output as it grows, with plain line ends; in quiet mode only the lines that
// KeptWhenQuiet() keeps.
#pragma once

#include <cstdio>
#include <string>

#include "cli/status_log_file.h"
#include "grab/run/memory_controls.h"

namespace lumivex::cli {

enum class StatusEcho {
  EveryLine,     // each piece printed the moment it is appended
  OutcomeLines,  // whole lines only, filtered by KeptWhenQuiet()
};

class ConsoleControls : public MemoryControls {
 public:
  // `progress`: where the progress line is drawn, rewritten in place with
  // "\r" (a terminal); null: nowhere.
  ConsoleControls(Text pageAddress, StatusEcho echo, std::FILE* progress = nullptr);

  void ReportProgress(const RunProgress& progress) override;

  // From now on every piece of the log is also written to `log` (null: none).
  void WriteLogTo(StatusLogFile* log) { log_ = log; }

  // After the run: prints what is left of a last line and ends the output
  // with a line end.
  void FinishOutput();

 protected:
  void OnStatusAppended(const Text& piece) override;

 private:
  void Print(const std::string& bytes);
  void PrintKeptLines();
  void DrawProgress();
  void EraseProgress();

  StatusEcho echo_;
  std::string unfinishedLine_;  // quiet mode: bytes after the last line end
  bool atLineStart_ = true;
  std::FILE* progressOut_;
  std::string progressLine_;  // the line drawn last; empty when none is on screen
  StatusLogFile* log_ = nullptr;
};

}  // namespace lumivex::cli
