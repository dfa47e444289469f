#include "cli/cli_args.h"

#include <charconv>

namespace lumivex::cli {

const char* const kUsage =
    "Usage: lumivex-cli URL [-o MAIN_PAGE_PATH] [--scan-pause MS]\n"
    "Copies the web page at URL, with its stylesheets, scripts, images, backgrounds\n"
    "and Flash movies, so that the copy opens from disk. The status log is printed\n"
    "line by line as the run goes on.\n"
    "\n"
    "  -o MAIN_PAGE_PATH   where to save the page (its data folder goes beside it);\n"
    "                      default: the next numbered index<N>.html in the program's folder\n"
    "  --scan-pause MS     pause of the page scans per handled tag (default 1, 0: none)\n"
    "  --help              show this help\n"
    "  --version           show the version\n"
    "\n"
    "Exit status: 0 the page was saved, 1 it was not, 2 a usage error.\n";

namespace {

std::optional<int> ParseMilliseconds(const std::string& text) {
  int value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  if (error != std::errc() || stop != end || value < 0) return std::nullopt;
  return value;
}

}  // namespace

ParsedArgs ParseArgs(const std::vector<std::string>& arguments) {
  CliArgs args;
  std::vector<std::string> positional;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    const bool hasValue = i + 1 < arguments.size();
    if (argument == "--help" || argument == "-h") {
      args.showHelp = true;
    } else if (argument == "--version") {
      args.showVersion = true;
    } else if (argument == "-o") {
      if (!hasValue) return {std::nullopt, "-o needs a path"};
      args.mainPagePath = arguments[++i];
      if (args.mainPagePath->empty()) return {std::nullopt, "-o needs a path"};
    } else if (argument == "--scan-pause") {
      if (!hasValue) return {std::nullopt, "--scan-pause needs a number of milliseconds"};
      const std::optional<int> pause = ParseMilliseconds(arguments[++i]);
      if (!pause) return {std::nullopt, "--scan-pause takes a whole number of milliseconds, 0 or more"};
      args.scanPauseMs = *pause;
    } else if (argument.size() > 1 && argument[0] == '-') {
      return {std::nullopt, "unknown option: " + argument};
    } else {
      positional.push_back(argument);
    }
  }
  if (args.showHelp || args.showVersion) return {args, ""};
  if (positional.empty()) return {std::nullopt, "no URL given"};
  if (positional.size() > 1) return {std::nullopt, "more than one URL given"};
  args.url = positional.front();
  if (args.url.find_first_not_of(" \t") == std::string::npos) return {std::nullopt, "the URL is empty"};
  return {args, ""};
}

}  // namespace lumivex::cli
