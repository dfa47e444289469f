// lumivex-cli: the engine without a window.
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "cli/cli_args.h"
#include "cli/console_controls.h"
#include "grab/run_driver.h"
#include "grab/save_locations.h"

namespace {

constexpr int kExitSaved = 0;
constexpr int kExitNotSaved = 1;
constexpr int kExitUsage = 2;

// Prints the one-line message, then the whole usage text, to standard error.
int UsageError(const std::string& message) {
  std::fprintf(stderr, "lumivex-cli: %s\n%s", message.c_str(), lumivex::cli::kUsage);
  return kExitUsage;
}

// Command-line users expect -o relative to where they stand; the folder must
// exist already, as a save dialog would require.
std::optional<std::string> AbsoluteMainPagePath(const std::string& given, std::string& error) {
  // The error_code overloads report failures instead of throwing.
  std::error_code failure;
  const std::filesystem::path path = std::filesystem::absolute(given, failure);
  if (failure) {
    error = "cannot use the path " + given;
    return std::nullopt;
  }
  // A path ending in "/" has no file name, and an existing folder is refused too, so "out/" is an
  // error here.
  if (!path.has_filename() || std::filesystem::is_directory(path, failure)) {
    error = "the path names a folder, not a file: " + given;
    return std::nullopt;
  }
  // The parent folder must exist already; it is not created.
  if (!std::filesystem::is_directory(path.parent_path(), failure)) {
    error = "the folder does not exist: " + path.parent_path().string();
    return std::nullopt;
  }
  return path.string();
}

}  // namespace

int main(int argc, char** argv) {
  using namespace lumivex;
  // argv[0], the program name, is left out.
  const cli::ParsedArgs parsed = cli::ParseArgs(std::vector<std::string>(argv + 1, argv + argc));
  if (!parsed.args) return UsageError(parsed.error);
  const cli::CliArgs& args = *parsed.args;
  // When both flags are given, help wins.
  if (args.showHelp) {
    std::fputs(cli::kUsage, stdout);
    return kExitSaved;
  }
  if (args.showVersion) {
    std::puts("lumivex-cli 1.1");
    return kExitSaved;
  }

  // The address is trimmed of surrounding spaces before the run sees it.
  cli::ConsoleControls controls(TrimSpaces(Text::FromBytesUpToZero(args.url)));
  JobState job;
  if (args.mainPagePath) {
    std::string error;
    const std::optional<std::string> path = AbsoluteMainPagePath(*args.mainPagePath, error);
    if (!path) return UsageError(error);
    controls.SetMainPagePath(Text::FromBytesUpToZero(*path));
    // Save locations follow from the checked path; without -o a default path is assigned.
    DeriveSaveLocations(controls, job);
  } else {
    AssignDefaultSavePath(controls, job);
  }

  // Every option keeps its default except the scan pause.
  RunOptions options;
  options.scanPauseMs = args.scanPauseMs;
  const RunOutcome outcome = RunGrab(controls, job, options);
  // Ends the status log's last line.
  std::fputs("\n", stdout);
  // Only whether the main page was saved decides: a copy with failed resources still exits with 0.
  return outcome.mainPageSaved ? kExitSaved : kExitNotSaved;
}
