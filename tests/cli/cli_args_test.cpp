// The command line's parts without a run: reading the arguments, byte counts,
// which lines --quiet keeps, the --verbose report and the exit status.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "cli/byte_count.h"
#include "cli/cli_args.h"
#include "cli/exit_status.h"
#include "cli/offline_report.h"
#include "cli/quiet_lines.h"

namespace lumivex::cli {
namespace {

using std::chrono::seconds;

constexpr const char* kUrl = "http://127.0.0.1/page.html";

TEST(ParseArgsTest, OptionsReachTheRunOptions) {
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    std::function<void(CliArgs&)> change;  // what differs from the defaults
  };
  const Case cases[] = {
      {"URL alone keeps every default", {kUrl}, [](CliArgs&) {}},
      {"short output", {kUrl, "-o", "out/"}, [](CliArgs& a) { a.output = "out/"; }},
      {"long output with =", {"--output=x.html", kUrl}, [](CliArgs& a) { a.output = "x.html"; }},
      {"quiet", {kUrl, "-q"}, [](CliArgs& a) { a.quiet = true; }},
      {"verbose", {"--verbose", kUrl}, [](CliArgs& a) { a.verbose = true; }},
      {"jobs, lowest", {kUrl, "-j", "1"}, [](CliArgs& a) { a.options.jobs = 1; }},
      {"jobs, highest, joined", {kUrl, "-j64"}, [](CliArgs& a) { a.options.jobs = 64; }},
      {"resource timeout", {kUrl, "--timeout", "7"},
       [](CliArgs& a) { a.options.resourceDeadline = seconds(7); }},
      {"page timeout", {kUrl, "--page-timeout", "9"},
       [](CliArgs& a) { a.options.pageDeadline = seconds(9); }},
      {"body cap with suffix", {kUrl, "--max-size", "8M"},
       [](CliArgs& a) { a.options.fetch.maxBodyBytes = std::size_t{8} << 20; }},
      {"run budget in bytes", {kUrl, "--max-total", "123456"},
       [](CliArgs& a) { a.options.runByteBudget = 123456; }},
      {"run budget past 4G", {kUrl, "--max-total", "5G"},
       [](CliArgs& a) { a.options.runByteBudget = std::uint64_t{5} << 30; }},
      {"scan pause off", {kUrl, "--scan-pause", "0"}, [](CliArgs& a) { a.options.scanPauseMs = 0; }},
      {"modules kept as files", {kUrl, "--no-module-inlining"}, [](CliArgs& a) { a.options.moduleInlining = false; }},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    CliArgs expected;
    expected.url = kUrl;
    row.change(expected);
    const ParsedArgs parsed = ParseArgs(row.arguments);
    ASSERT_TRUE(parsed.args.has_value()) << parsed.error;
    const CliArgs& got = *parsed.args;
    EXPECT_EQ(got.url, expected.url);
    EXPECT_EQ(got.output, expected.output);
    EXPECT_EQ(got.quiet, expected.quiet);
    EXPECT_EQ(got.verbose, expected.verbose);
    EXPECT_EQ(got.options.jobs, expected.options.jobs);
    EXPECT_EQ(got.options.resourceDeadline, expected.options.resourceDeadline);
    EXPECT_EQ(got.options.pageDeadline, expected.options.pageDeadline);
    EXPECT_EQ(got.options.fetch.maxBodyBytes, expected.options.fetch.maxBodyBytes);
    EXPECT_EQ(got.options.runByteBudget, expected.options.runByteBudget);
    EXPECT_EQ(got.options.scanPauseMs, expected.options.scanPauseMs);
    EXPECT_EQ(got.options.moduleInlining, expected.options.moduleInlining);
    EXPECT_FALSE(got.showHelp || got.showVersion);
  }
}

TEST(ParseArgsTest, MistakesSayWhatIsWrongInOneLine) {
  struct Case {
    std::vector<std::string> arguments;
    std::string error;
  };
  const Case cases[] = {
      {{}, "no URL given"},
      {{" \t"}, "the URL is empty"},
      {{kUrl, "second"}, "more than one URL given: second"},
      {{kUrl, "--fast"}, "unknown option: --fast"},
      {{kUrl, "-o", ""}, "-o needs a path"},
      {{kUrl, "-j", "0"}, "--jobs: '0' is not a whole number from 1 to 64"},
      {{kUrl, "-j", "65"}, "--jobs: '65' is not a whole number from 1 to 64"},
      {{kUrl, "-j", "4.5"}, "--jobs: '4.5' is not a whole number from 1 to 64"},
      {{kUrl, "--timeout", "0"}, "--timeout: '0' is not a whole number from 1 to 86400"},
      {{kUrl, "--page-timeout", "soon"}, "--page-timeout: 'soon' is not a whole number from 1 to 86400"},
      {{kUrl, "--scan-pause", "-1"}, "--scan-pause: '-1' is not a whole number from 0 to 60000"},
      {{kUrl, "--max-size", "12Q"},
       "--max-size: '12Q' is not a byte count such as 500000, 64K, 8M or 1G"},
      {{kUrl, "--max-total", "0"},
       "--max-total: '0' is not a byte count such as 500000, 64K, 8M or 1G"},
      {{kUrl, "-q", "-v"}, "--quiet excludes --verbose"},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(::testing::PrintToString(row.arguments));
    const ParsedArgs parsed = ParseArgs(row.arguments);
    EXPECT_FALSE(parsed.args.has_value());
    EXPECT_EQ(parsed.error, row.error);
  }
  // Whatever CLI11 says, it says it on one line.
  const ParsedArgs missingValue = ParseArgs({kUrl, "-o"});
  EXPECT_FALSE(missingValue.args.has_value());
  EXPECT_EQ(missingValue.error.find('\n'), std::string::npos);
  EXPECT_NE(missingValue.error.find("--output"), std::string::npos) << missingValue.error;
}

TEST(ParseArgsTest, HelpAndVersionAnswerBesideMistakes) {
  const ParsedArgs help = ParseArgs({"--fast", "-h", "-j", "0"});
  ASSERT_TRUE(help.args.has_value());
  EXPECT_TRUE(help.args->showHelp);
  const ParsedArgs version = ParseArgs({"two", "urls", "--version"});
  ASSERT_TRUE(version.args.has_value());
  EXPECT_TRUE(version.args->showVersion);
  // After "--" everything is an address, not an option.
  const ParsedArgs afterDashes = ParseArgs({"--", "--help"});
  ASSERT_TRUE(afterDashes.args.has_value()) << afterDashes.error;
  EXPECT_FALSE(afterDashes.args->showHelp);
  EXPECT_EQ(afterDashes.args->url, "--help");
}

// The help writes the defaults out; they must be the ones a run gets.
TEST(UsageTextTest, StatesTheRunDefaults) {
  const RunOptions defaults;
  using std::chrono::duration_cast;
  const std::string usage = UsageText();
  for (const std::string& expected : {
           "1 to 64 (default " + std::to_string(defaults.jobs) + ")",
           "resource may take (default " +
               std::to_string(duration_cast<seconds>(defaults.resourceDeadline).count()) + ")",
           "page itself may take (default " +
               std::to_string(duration_cast<seconds>(defaults.pageDeadline).count()) + ")",
           "one fetch (default " + std::to_string(defaults.fetch.maxBodyBytes >> 20) + "M)",
           "may download (default " + std::to_string(defaults.runByteBudget >> 30) + "G)",
           "per handled tag (default " + std::to_string(defaults.scanPauseMs) + ",",
       }) {
    EXPECT_NE(usage.find(expected), std::string::npos) << expected;
  }
}

TEST(ByteCountTest, DigitsWithAnOptionalBinarySuffix) {
  struct Case {
    const char* text;
    std::optional<std::uint64_t> count;
  };
  const Case cases[] = {
      {"1", 1},
      {"500000", 500000},
      {"64K", 64u << 10},
      {"64k", 64u << 10},
      {"8M", 8u << 20},
      {"1G", std::uint64_t{1} << 30},
      {"17179869183G", std::uint64_t{17179869183} << 30},  // the largest that fits
      {"17179869184G", std::nullopt},
      {"18446744073709551616", std::nullopt},
      {"0", std::nullopt},
      {"0K", std::nullopt},
      {"", std::nullopt},
      {"K", std::nullopt},
      {"-5", std::nullopt},
      {"+5", std::nullopt},
      {"5KB", std::nullopt},
      {"5T", std::nullopt},
      {" 5", std::nullopt},
      {"1.5M", std::nullopt},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(ParseByteCount(row.text), row.count);
  }
}

TEST(QuietLinesTest, KeepsFailuresAndTheOutcome) {
  struct Case {
    const char* line;
    bool kept;
  };
  const Case cases[] = {
      {"img/a.png 下载失败！（HTTP 404）", true},
      {"http://127.0.0.1:9/page.html 下载失败！（无法连接）", true},
      {"写入文件失败：/tmp/x", true},
      {"离线检查：本地 3 个，缺失 0 个，网络 1 个", true},
      {"共保存 4 个文件，失败 0 个；主页面：/tmp/index.html", true},
      {"主页面未保存：HTTP 404", true},
      {"/tmp/index.html 链接未改写（改写后超过大小上限）", true},
      {"数据保存地址不是可用的文件夹，未保存任何资源：/tmp/indexdata/", true},
      {"默认文件名编号文件被占用，未指定默认保存地址", true},
      {"开始下载网页", false},
      {"img/a.png 下载成功！", false},
      {"网页编码为： UTF-8", false},
      {"运行完成！", false},
      {"", false},
      {"说明：离线检查：", false},  // only at the start of a line
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.line);
    EXPECT_EQ(KeptWhenQuiet(row.line), row.kept);
  }
}

TEST(OfflineReportTest, MissingThenNetworkOneALine) {
  OfflineCheck check;
  check.local = 5;
  EXPECT_EQ(OfflineReferenceLines(check), "");
  check.missing = {Text("indexdata/a.png"), Text("indexdata/b c.css")};
  check.network = {Text("http://cdn.example/x.js")};
  EXPECT_EQ(OfflineReferenceLines(check),
            "missing: indexdata/a.png\n"
            "missing: indexdata/b c.css\n"
            "network: http://cdn.example/x.js\n");
}

TEST(ExitStatusTest, FromTheRunOutcome) {
  struct Case {
    const char* name;
    bool mainPageSaved;
    int failures;
    int exitStatus;
  };
  const Case cases[] = {
      {"page and every resource saved", true, 0, 0},
      {"page saved, one resource failed", true, 1, 3},
      {"page saved, many failed", true, 40, 3},
      {"page not saved", false, 1, 1},
      // The failures of a run whose page failed are that page alone.
      {"page not saved, nothing counted", false, 0, 1},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    RunOutcome outcome;
    outcome.mainPageSaved = row.mainPageSaved;
    outcome.failures = row.failures;
    EXPECT_EQ(ExitStatusFor(outcome), row.exitStatus);
  }
}

}  // namespace
}  // namespace lumivex::cli
