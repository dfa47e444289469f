// The command line of lumivex-cli.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace lumivex::cli {

struct CliArgs {
  std::string url;
  std::optional<std::string> mainPagePath;  // as given, relative to the caller's folder
  int scanPauseMs = 1;
  bool showHelp = false;
  bool showVersion = false;
};

struct ParsedArgs {
  std::optional<CliArgs> args;  // set when the command line is usable
  std::string error;            // what is wrong otherwise
};

ParsedArgs ParseArgs(const std::vector<std::string>& arguments);

extern const char* const kUsage;

}  // namespace lumivex::cli
