// lumivex-cli -i LIST: the command line of a batch.
#pragma once

#include "cli/cli_args.h"

namespace lumivex::batch {

// Reads the list (a file, or standard input for "-"), copies its pages into
// the -o folder ("%K" in it replaced by the shard's number) and returns the
// exit status: the worst of the pages', or 128 + the signal after a stop.
int CopyList(const cli::CliArgs& args);

}  // namespace lumivex::batch
