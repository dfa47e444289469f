/*
 * Sets up a batch from the command line, in order: the shard, the log, the list source, the output
 * folder and the archive. It then runs the pages under signal handling and turns the outcome into
 * an exit status. Any setup failure returns before a page is fetched.
 */
#include "batch/batch_command.h"

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iostream>

#include "batch/batch_run.h"
#include "cli/exit_status.h"
#include "cli/output_path.h"
#include "cli/run_archive.h"
#include "cli/stop_signals.h"

namespace lumivex::batch {
namespace {

// A batch that cannot start gets the same status as a page that was not saved.
int CannotStart(const std::string& message) {
  std::fprintf(stderr, "lumivex-cli: %s\n", message.c_str());
  return cli::kExitPageNotSaved;
}

}  // namespace

int CopyList(const cli::CliArgs& args) {
  BatchSettings settings;
  if (args.shard) {
    const std::optional<Shard> shard = ParseShard(*args.shard);
    if (!shard) {
      std::fprintf(stderr, "lumivex-cli: --shard 须为 K/N（1 ≤ K ≤ N）：%s\n用法见 lumivex-cli --help\n",
                   args.shard->c_str());
      // A malformed shard gets the usage status instead.
      return cli::kExitUsage;
    }
    settings.shard = *shard;
  }
  cli::StatusLogFile log;
  if (args.logFile) {
    log = cli::StatusLogFile::Open(*args.logFile);
    if (!log.IsOpen()) return CannotStart(log.error());
  }
  std::ifstream file;
  if (*args.inputFile != "-") {
    file.open(*args.inputFile, std::ios::binary);
    if (!file) return CannotStart("无法读取地址列表 " + *args.inputFile);
  }
  // The ifstream is local to this function, so it outlives RunBatch.
  std::istream& list = *args.inputFile == "-" ? std::cin : file;

  // The folder, whatever -o says, with "%K" standing for the shard's number.
  const cli::OutputPath output = cli::PrepareOutputPath(WithShardNumber(args.output.value_or("."), settings.shard) + "/");
  if (!output.error.empty()) return CannotStart(output.error);
  const std::string& page = output.mainPagePath;
  // The folder is the prepared path cut just after its last '/'. With no '/' at all, npos + 1
  // wraps to 0 and the folder is empty.
  settings.folder = Text::FromBytesUpToZero(page.substr(0, page.rfind('/') + 1));
  settings.pagesAtOnce = args.pagesAtOnce;
  settings.options = args.options;
  // Every page of the batch runs with this option off, whatever the arguments say.
  settings.options.listOfflineAddresses = false;
  // One archive for the batch, its name carrying the shard's number too.
  cli::RunArchive archive;
  if (args.warcFile) {
    const std::string error = archive.Open(WithShardNumber(*args.warcFile, settings.shard));
    if (!error.empty()) return CannotStart(error);
  }
  settings.options.exchanges = archive.exchanges();

  // The progress line is drawn only when standard error is a terminal. The log is passed only when
  // one was asked for.
  BatchOutput out(args.quiet, isatty(STDERR_FILENO) ? stderr : nullptr, args.logFile ? &log : nullptr);
  const cli::StopSignals stopSignals;
  const BatchOutcome outcome = RunBatch(list, settings, out, stopSignals.Flag());
  // Finish runs even after a stop, so the archive is finished before the status is chosen.
  const bool archived = archive.Finish();
  // A stop caused by a received signal outweighs every page status.
  if (outcome.stopped && stopSignals.Received() != 0) return cli::ExitStatusForStop(stopSignals.Received());
  // An archive asked for and not written is a file of the batch that could not be written.
  return archived ? outcome.exitStatus : cli::kExitPageNotSaved;
}

}  // namespace lumivex::batch
