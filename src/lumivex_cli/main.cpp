// lumivex-cli: the engine without a window.
#include <cstdio>
#include <optional>
#include <string>

#include <malloc.h>
#include <unistd.h>

#include "batch/batch_command.h"
#include "cli/cli_args.h"
#include "cli/console_controls.h"
#include "cli/exit_status.h"
#include "cli/offline_report.h"
#include "cli/output_path.h"
#include "cli/run_archive.h"
#include "cli/stop_signals.h"
#include "grab/run_driver.h"
#include "grab/run/save_locations.h"

namespace {

using namespace lumivex;

int UsageError(const std::string& message) {
  std::fprintf(stderr, "lumivex-cli: %s\n用法见 lumivex-cli --help\n", message.c_str());
  return cli::kExitUsage;
}

// The command line was right, but the page cannot be saved where it asked.
int CannotSave(const std::string& message) {
  std::fprintf(stderr, "lumivex-cli: %s\n", message.c_str());
  return cli::kExitPageNotSaved;
}

// A run holds texts of a megabyte and more (a module, its base64, the page
// with it inlined) that come and go one after another. By default the C
// library maps each such block fresh from the system and unmaps it when
// freed, so every one of them costs a page fault per 4 KB; kept in the heap
// for reuse they cost that once. The process ends with the run, so what the
// heap keeps is never held for long.
void KeepLargeBlocksForReuse() {
  constexpr int kLargestMappedAlone = 32 << 20;  // the most the C library accepts
  ::mallopt(M_MMAP_THRESHOLD, kLargestMappedAlone);
  ::mallopt(M_TRIM_THRESHOLD, 2 * kLargestMappedAlone);
}

int CopyPage(const cli::CliArgs& args) {
  // Opened first: a log that cannot be written stops the run before anything
  // is fetched or counted.
  cli::StatusLogFile log;
  if (args.logFile) {
    log = cli::StatusLogFile::Open(*args.logFile);
    if (!log.IsOpen()) return CannotSave(log.error());
  }
  const cli::StatusEcho echo = args.quiet ? cli::StatusEcho::OutcomeLines : cli::StatusEcho::EveryLine;
  // Progress is rewritten in place with \r: only a terminal shows that as meant.
  std::FILE* progress = isatty(STDERR_FILENO) ? stderr : nullptr;
  cli::ConsoleControls controls(TrimSpaces(Text::FromBytesUpToZero(args.url)), echo, progress);
  if (args.logFile) controls.WriteLogTo(&log);
  JobState job;
  if (args.output) {
    const cli::OutputPath output = cli::PrepareOutputPath(*args.output);
    if (!output.error.empty()) return CannotSave(output.error);
    controls.SetMainPagePath(Text::FromBytesUpToZero(output.mainPagePath));
    DeriveSaveLocations(controls, job);
  } else {
    const cli::OutputPath here = cli::CurrentFolder();
    if (!here.error.empty()) return CannotSave(here.error);
    if (!AssignDefaultSavePathIn(controls, job, Text::FromBytesUpToZero(here.mainPagePath))) {
      controls.FinishOutput();
      return CannotSave("默认文件名编号文件被另一次运行占用，请用 -o 指定保存路径");
    }
  }

  // Written under a temporary name beside its path until the run is over.
  cli::RunArchive archive;
  if (const std::string error = archive.Open(args.warcFile); !error.empty()) return CannotSave(error);

  // Caught only while the run goes on: before it nothing needs finishing.
  const cli::StopSignals stopSignals;
  RunOptions options = args.options;
  options.stopRequested = stopSignals.Flag();
  options.listOfflineAddresses = args.verbose;
  options.exchanges = archive.exchanges();
  const RunOutcome outcome = RunGrab(controls, job, options);
  controls.FinishOutput();
  const bool archived = archive.Finish();
  if (args.verbose) std::fputs(cli::OfflineReferenceLines(outcome.offline).c_str(), stdout);
  if (outcome.stopped && stopSignals.Received() != 0) return cli::ExitStatusForStop(stopSignals.Received());
  // An archive asked for and not written is a file of the run that could not be written.
  return archived ? cli::ExitStatusFor(outcome) : cli::kExitPageNotSaved;
}

}  // namespace

int main(int argc, char** argv) {
  const cli::ParsedArgs parsed = cli::ParseArgs(std::vector<std::string>(argv + 1, argv + argc));
  if (!parsed.args) return UsageError(parsed.error);
  if (parsed.args->showHelp) {
    std::fputs(cli::UsageText().c_str(), stdout);
    return cli::kExitAllSaved;
  }
  if (parsed.args->showVersion) {
    std::printf("%s\n", cli::VersionText().c_str());
    return cli::kExitAllSaved;
  }
  KeepLargeBlocksForReuse();
  if (parsed.args->inputFile) return batch::CopyList(*parsed.args);
  return CopyPage(*parsed.args);
}
