// The command line of lumivex-cli, read with CLI11.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "grab/run/run_options.h"

namespace lumivex::cli {

struct CliArgs {
  std::string url;
  std::optional<std::string> output;  // -o as given, relative to the caller's folder
  bool quiet = false;                 // only the outcome and failure lines
  bool verbose = false;               // the offline check's references after the run
  std::optional<std::string> logFile;  // --log: the whole status log written there
  std::optional<std::string> warcFile;  // --warc: every exchange of the run archived there
  RunOptions options;                 // jobs, deadlines, size caps and scan pause
  // -i: a list of page addresses ("-": standard input) copied as one batch
  // into the -o folder; --shard K/N takes the list's K-th share of N;
  // --pages how many pages are copied side by side.
  std::optional<std::string> inputFile;
  std::optional<std::string> shard;
  int pagesAtOnce = 6;
  bool showHelp = false;
  bool showVersion = false;
};

struct ParsedArgs {
  std::optional<CliArgs> args;  // set when the command line is usable
  std::string error;            // one line saying what is wrong otherwise
};

// `arguments` without the program name. --help and --version win over any
// other mistake, as users expect of them.
ParsedArgs ParseArgs(const std::vector<std::string>& arguments);

// The whole --help text, exit statuses included.
std::string UsageText();

// "lumivex-cli 1.1".
std::string VersionText();

}  // namespace lumivex::cli
