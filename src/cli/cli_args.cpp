#include "cli/cli_args.h"

#include <CLI/CLI.hpp>

#include <charconv>
#include <chrono>
#include <limits>

#include "cli/byte_count.h"

namespace lumivex::cli {
namespace {

constexpr const char* kProgramName = "lumivex-cli";

// Written out rather than generated, so that it reads like the manual page.
constexpr const char* kUsage =
    "Usage: lumivex-cli URL [options]\n"
    "Copies the web page at URL, with its stylesheets, scripts, images, background\n"
    "images and Flash movies, to the local disk and rewrites its links so that the\n"
    "copy opens from disk. An address without scheme:// is fetched as http://URL.\n"
    "The status log is printed line by line as the run goes on.\n"
    "\n"
    "Options:\n"
    "  -o, --output PATH       where the page is saved, relative to the current folder;\n"
    "                          a folder (existing, or PATH ending in /) gets index.html;\n"
    "                          missing folders are created. Default: the next numbered\n"
    "                          index<N>.html in the program's folder\n"
    "  -q, --quiet             print only failure lines, the offline check and the summary\n"
    "  -v, --verbose           after the run, list the copy's missing and network\n"
    "                          references, one a line\n"
    "  -j, --jobs N            transfers in flight at once, 1 to 64 (default 8)\n"
    "      --timeout SECONDS   longest time one resource may take (default 120)\n"
    "      --page-timeout SECONDS\n"
    "                          longest time the page itself may take (default 300)\n"
    "      --max-size BYTES    largest body of one fetch (default 256M)\n"
    "      --max-total BYTES   what the whole run may download (default 1G)\n"
    "      --scan-pause MS     pause of the page scans per handled tag (default 1, 0: none)\n"
    "      --no-module-inlining\n"
    "                          keep the page's ES modules as plain files (for a copy\n"
    "                          served over HTTP) instead of inlining them so that the\n"
    "                          copy runs when opened from disk\n"
    "  -h, --help              show this help\n"
    "      --version           show the version\n"
    "\n"
    "BYTES takes a suffix K, M or G (powers of 1024): --max-size 64M.\n"
    "\n"
    "Exit status:\n"
    "  0  the page and every resource were saved\n"
    "  1  the page was not saved\n"
    "  2  usage error\n"
    "  3  the page was saved, but at least one resource failed\n";

// Longer deadlines than a day are a mistake rather than a wish, and keep the
// milliseconds far from overflowing.
constexpr int kLongestDeadlineSeconds = 24 * 60 * 60;
constexpr int kLongestPauseMs = 60 * 1000;

// Checks the text of a number option before CLI11 converts it, so that every
// wrong value gets the same plain message.
CLI::Validator WholeNumberFrom(int lowest, int highest) {
  const std::string range = std::to_string(lowest) + " to " + std::to_string(highest);
  return CLI::Validator(
      [lowest, highest, range](const std::string& text) -> std::string {
        int value = 0;
        const char* end = text.data() + text.size();
        const auto [stop, error] = std::from_chars(text.data(), end, value);
        if (text.empty() || error != std::errc() || stop != end || value < lowest || value > highest) {
          return "'" + text + "' is not a whole number from " + range;
        }
        return {};
      },
      "");
}

// What an option reading a byte count stores, with the message of a bad value.
template <typename Count>
std::function<void(const std::string&)> StoreByteCount(const char* name, Count& target) {
  return [name, &target](const std::string& text) {
    const std::optional<std::uint64_t> count = ParseByteCount(text);
    if (!count || *count > std::numeric_limits<Count>::max()) {
      throw CLI::ValidationError(name, "'" + text + "' is not a byte count such as 500000, 64K, 8M or 1G");
    }
    target = static_cast<Count>(*count);
  };
}

std::function<void(const int&)> StoreSeconds(std::chrono::milliseconds& target) {
  return [&target](const int& seconds) { target = std::chrono::seconds(seconds); };
}

// The whole command line; every option writes into `args`. The help flag is
// an ordinary one: ParseArgs finds it before CLI11 checks anything, and the
// help shown is kUsage, so the options carry no descriptions of their own.
void DeclareOptions(CLI::App& app, CliArgs& args) {
  app.set_help_flag();
  app.add_flag("-h,--help", args.showHelp);
  app.add_flag("--version", args.showVersion);
  app.add_option("URL", args.url);
  app.add_option("-o,--output", args.output);
  CLI::Option* quiet = app.add_flag("-q,--quiet", args.quiet);
  app.add_flag("-v,--verbose", args.verbose)->excludes(quiet);
  app.add_option("-j,--jobs", args.options.jobs)->check(WholeNumberFrom(1, 64));
  app.add_option_function<int>("--timeout", StoreSeconds(args.options.resourceDeadline))
      ->check(WholeNumberFrom(1, kLongestDeadlineSeconds));
  app.add_option_function<int>("--page-timeout", StoreSeconds(args.options.pageDeadline))
      ->check(WholeNumberFrom(1, kLongestDeadlineSeconds));
  app.add_option_function<std::string>(
      "--max-size", StoreByteCount("--max-size", args.options.fetch.maxBodyBytes));
  app.add_option_function<std::string>(
      "--max-total", StoreByteCount("--max-total", args.options.runByteBudget));
  app.add_option("--scan-pause", args.options.scanPauseMs)
      ->check(WholeNumberFrom(0, kLongestPauseMs));
  app.add_flag_callback("--no-module-inlining", [&args] { args.options.moduleInlining = false; });
}

// --help and --version are looked for before anything is checked, so that
// they answer even beside a mistake, as users expect of them.
void FindHelpAndVersion(const std::vector<std::string>& arguments, CliArgs& args) {
  for (const std::string& argument : arguments) {
    if (argument == "--") return;
    if (argument == "-h" || argument == "--help") args.showHelp = true;
    if (argument == "--version") args.showVersion = true;
  }
}

// CLI11's messages are one sentence, but a value may carry a line break.
std::string OneLine(std::string message) {
  for (char& c : message) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  return message;
}

// CLI11 names what it could not place; an argument that is not an option is
// a second address.
std::string DescribeExtras(const std::vector<std::string>& extras) {
  for (const std::string& extra : extras) {
    if (extra.size() > 1 && extra[0] == '-') return "unknown option: " + extra;
  }
  return "more than one URL given: " + (extras.empty() ? std::string() : extras.front());
}

std::string CheckRequired(const CliArgs& args) {
  if (args.url.empty()) return "no URL given";
  if (args.url.find_first_not_of(" \t") == std::string::npos) return "the URL is empty";
  if (args.output && args.output->empty()) return "-o needs a path";
  return {};
}

}  // namespace

ParsedArgs ParseArgs(const std::vector<std::string>& arguments) {
  CliArgs args;
  FindHelpAndVersion(arguments, args);
  if (args.showHelp || args.showVersion) return {args, ""};
  CLI::App app("", kProgramName);
  DeclareOptions(app, args);
  // CLI11 takes the arguments last first.
  std::vector<std::string> reversed(arguments.rbegin(), arguments.rend());
  try {
    app.parse(reversed);
  } catch (const CLI::ExtrasError&) {
    return {std::nullopt, OneLine(DescribeExtras(app.remaining()))};
  } catch (const CLI::ParseError& error) {
    return {std::nullopt, OneLine(error.what())};
  }
  if (std::string problem = CheckRequired(args); !problem.empty()) return {std::nullopt, problem};
  return {args, ""};
}

std::string UsageText() { return kUsage; }

std::string VersionText() { return std::string(kProgramName) + " " + LUMIVEX_VERSION; }

}  // namespace lumivex::cli
