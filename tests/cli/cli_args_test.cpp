// The command line's parts without a run: reading the arguments, byte counts,
// which lines --quiet keeps, the --verbose report and the exit status.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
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

// The single address every parse case uses; ParseArgs only reads arguments, so nothing is fetched
// from it here.
constexpr const char* kUrl = "http://127.0.0.1/page.html";

// Table test: each row gives a command line and a change to apply to a default CliArgs whose url
// is kUrl. The loop then compares every field, so an option that sets the wrong field, or sets one
// more field than its row expects, fails that row. Options are placed both before and after the
// address, so their position does not matter.
TEST(ParseArgsTest, OptionsReachTheRunOptions) {
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    // A row with an empty change, like the first, asserts that the address alone leaves every
    // field at its default.
    std::function<void(CliArgs&)> change;  // what differs from the defaults
  };
  // The rows sit on the accepted edges. -j 1 and -j64 are the bounds, and 0 and 65 are rejected
  // further down. "8M" is 8 << 20 = 8388608 bytes. 2147483647 and 2047M = 2146435072 are just
  // under the 2 GiB limit that rejects 2G.
  const Case cases[] = {
      {"URL alone keeps every default", {kUrl}, [](CliArgs&) {}},
      {"short output", {kUrl, "-o", "out/"}, [](CliArgs& a) { a.output = "out/"; }},
      {"long output with =", {"--output=x.html", kUrl}, [](CliArgs& a) { a.output = "x.html"; }},
      {"quiet", {kUrl, "-q"}, [](CliArgs& a) { a.quiet = true; }},
      {"verbose", {"--verbose", kUrl}, [](CliArgs& a) { a.verbose = true; }},
      {"log file, with quiet", {kUrl, "-q", "--log", "run.log"}, [](CliArgs& a) {
         // -q with --log is accepted, unlike -q with -v, so the quiet flag and the log file must
         // both be set.
         a.quiet = true;
         a.logFile = "run.log";
       }},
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
      {"run budget just below 2G", {kUrl, "--max-total", "2147483647"},
       [](CliArgs& a) { a.options.runByteBudget = 2147483647; }},
      {"body cap just below 2G", {kUrl, "--max-size", "2047M"},
       [](CliArgs& a) { a.options.fetch.maxBodyBytes = std::size_t{2047} << 20; }},
      {"scan pause off", {kUrl, "--scan-pause", "0"}, [](CliArgs& a) { a.options.scanPauseMs = 0; }},
      {"user agent", {kUrl, "--user-agent", "Lumivex-Test/2 (x)"},
       [](CliArgs& a) { a.options.fetch.userAgent = "Lumivex-Test/2 (x)"; }},
      {"headers, each kept, in order", {"--header", "X-A: 1", kUrl, "--header=Cookie: k=v; w=1"},
       [](CliArgs& a) { a.options.fetch.extraHeaders = {"X-A: 1", "Cookie: k=v; w=1"}; }},
      {"no certificate check", {kUrl, "--no-check-certificate"},
       [](CliArgs& a) { a.options.fetch.verifyPeer = false; }},
      {"run timeout", {kUrl, "--run-timeout", "90"}, [](CliArgs& a) { a.options.runTimeout = seconds(90); }},
      {"modules kept as files", {kUrl, "--no-module-inlining"}, [](CliArgs& a) { a.options.moduleInlining = false; }},
      {"update an earlier copy", {"--update", kUrl}, [](CliArgs& a) { a.options.update = true; }},
      {"archive the exchanges", {kUrl, "--warc", "run.warc.gz"}, [](CliArgs& a) { a.warcFile = "run.warc.gz"; }},
      {"a browser consulted", {kUrl, "--browser"}, [](CliArgs& a) { a.options.browser = true; }},
      {"rendered copy", {"--rendered", kUrl}, [](CliArgs& a) { a.options.rendered = true; }},
      {"browser check", {kUrl, "--check-in-browser"}, [](CliArgs& a) { a.options.checkInBrowser = true; }},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    // Expected values start from CliArgs's own defaults, so changing a default needs no edit to
    // these rows.
    CliArgs expected;
    expected.url = kUrl;
    row.change(expected);
    const ParsedArgs parsed = ParseArgs(row.arguments);
    // ASSERT ends only this row and prints the parser's error, so a rejected row says why instead
    // of failing on each field below.
    ASSERT_TRUE(parsed.args.has_value()) << parsed.error;
    const CliArgs& got = *parsed.args;
    EXPECT_EQ(got.url, expected.url);
    EXPECT_EQ(got.output, expected.output);
    EXPECT_EQ(got.quiet, expected.quiet);
    EXPECT_EQ(got.verbose, expected.verbose);
    EXPECT_EQ(got.logFile, expected.logFile);
    EXPECT_EQ(got.options.jobs, expected.options.jobs);
    EXPECT_EQ(got.options.resourceDeadline, expected.options.resourceDeadline);
    EXPECT_EQ(got.options.pageDeadline, expected.options.pageDeadline);
    EXPECT_EQ(got.options.fetch.maxBodyBytes, expected.options.fetch.maxBodyBytes);
    EXPECT_EQ(got.options.runByteBudget, expected.options.runByteBudget);
    EXPECT_EQ(got.options.scanPauseMs, expected.options.scanPauseMs);
    EXPECT_EQ(got.options.fetch.userAgent, expected.options.fetch.userAgent);
    EXPECT_EQ(got.options.fetch.extraHeaders, expected.options.fetch.extraHeaders);
    EXPECT_EQ(got.options.fetch.verifyPeer, expected.options.fetch.verifyPeer);
    EXPECT_EQ(got.options.runTimeout, expected.options.runTimeout);
    EXPECT_EQ(got.options.moduleInlining, expected.options.moduleInlining);
    EXPECT_EQ(got.options.update, expected.options.update);
    EXPECT_EQ(got.warcFile, expected.warcFile);
    EXPECT_EQ(got.options.browser, expected.options.browser);
    EXPECT_EQ(got.options.rendered, expected.options.rendered);
    EXPECT_EQ(got.options.checkInBrowser, expected.options.checkInBrowser);
    // None of these command lines ask for help or version, so both flags must stay false.
    EXPECT_FALSE(got.showHelp || got.showVersion);
  }
}

// Each bad command line must give no args and exactly the one-line error shown. Comparing the
// whole string pins both the wording and the option it names. "-o" followed by an empty value and
// "-o" with no value at all give different messages.
TEST(ParseArgsTest, MistakesSayWhatIsWrongInOneLine) {
  struct Case {
    std::vector<std::string> arguments;
    std::string error;
  };
  // The CR LF inside the header value comes back as two spaces in the error. The 2G rows show the
  // byte limit is strict: 2147483648 is rejected for both options, while 2147483647 passes above.
  const Case cases[] = {
      {{}, "没有给出网页地址"},
      {{" \t"}, "网页地址是空的"},
      {{kUrl, "second"}, "给出了不止一个网页地址：second"},
      {{kUrl, "--fast"}, "未知选项：--fast"},
      {{kUrl, "-o", ""}, "-o 需要一个路径"},
      {{kUrl, "-o"}, "--output: 缺少值"},
      {{kUrl, "-j", "0"}, "--jobs: “0”不是 1 到 64 之间的整数"},
      {{kUrl, "-j", "65"}, "--jobs: “65”不是 1 到 64 之间的整数"},
      {{kUrl, "-j", "4.5"}, "--jobs: “4.5”不是 1 到 64 之间的整数"},
      {{kUrl, "--timeout", "0"}, "--timeout: “0”不是 1 到 86400 之间的整数"},
      {{kUrl, "--page-timeout", "soon"}, "--page-timeout: “soon”不是 1 到 86400 之间的整数"},
      {{kUrl, "--scan-pause", "-1"}, "--scan-pause: “-1”不是 0 到 60000 之间的整数"},
      {{kUrl, "--run-timeout", "0"}, "--run-timeout: “0”不是 1 到 604800 之间的整数"},
      {{kUrl, "--max-size", "12Q"}, "--max-size: “12Q”不是字节数（例如 500000、64K、8M 或 1G）"},
      {{kUrl, "--max-total", "0"}, "--max-total: “0”不是字节数（例如 500000、64K、8M 或 1G）"},
      {{kUrl, "-q", "-v"}, "--quiet 与 --verbose 不能同时使用"},
      {{kUrl, "--header", "no colon"}, "--header: “no colon”不是“名称: 值”形式的请求头"},
      {{kUrl, "--header", ": empty name"}, "--header: “: empty name”不是“名称: 值”形式的请求头"},
      {{kUrl, "--header", "Two Words: x"}, "--header: “Two Words: x”不是“名称: 值”形式的请求头"},
      {{kUrl, "--header", "X-A: 1\r\nX-B: 2"},
       "--header: “X-A: 1  X-B: 2”不是“名称: 值”形式的请求头"},
      {{kUrl, "--user-agent", "a\nb"}, "--user-agent: 不能含有换行"},
      {{kUrl, "--header"}, "--header: 缺少值"},
      // No text the engine holds may reach 2 GiB.
      {{kUrl, "--max-size", "2G"}, "--max-size: “2G”须小于 2G（2147483648 字节）"},
      {{kUrl, "--max-size", "3G"}, "--max-size: “3G”须小于 2G（2147483648 字节）"},
      {{kUrl, "--max-total", "2147483648"}, "--max-total: “2147483648”须小于 2G（2147483648 字节）"},
      {{kUrl, "--max-total", "5G"}, "--max-total: “5G”须小于 2G（2147483648 字节）"},
      // A batch takes its addresses from its list; only a batch is sharded or has pages at once.
      {{"-i", "list.txt", kUrl}, "-i 与网页地址不能同时给出"},
      {{"-i", ""}, "-i 需要一个文件"},
      {{"-i", "list.txt", "--update"}, "--update 不能与 -i 同用"},
      {{kUrl, "--shard", "1/3"}, "--shard 只用于 -i"},
      {{kUrl, "--pages", "2"}, "--pages 只用于 -i"},
      {{"-i", "list.txt", "--pages", "17"}, "--pages: “17”不是 1 到 16 之间的整数"},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(::testing::PrintToString(row.arguments));
    const ParsedArgs parsed = ParseArgs(row.arguments);
    // A failed parse must never also carry args, even a partly filled one.
    EXPECT_FALSE(parsed.args.has_value());
    EXPECT_EQ(parsed.error, row.error);
  }
}

// With -i the run needs no address and url stays empty. Without --pages, pagesAtOnce is 6. "-" is
// taken as the input file, and --shard is kept as the text given.
TEST(ParseArgsTest, BatchOptionsNeedNoAddress) {
  struct Case {
    std::vector<std::string> arguments;
    std::string inputFile;
    std::optional<std::string> shard;
    int pages;
  };
  // The first row shows the default of 6 pages at once. The last shows that 16 is accepted, while
  // 17 is rejected in the mistakes table.
  const Case cases[] = {
      {{"-i", "list.txt"}, "list.txt", std::nullopt, 6},
      {{"--input-file=-", "-o", "out-%K/", "--shard", "2/5", "--pages", "3"}, "-", "2/5", 3},
      {{"-i", "-", "--pages=16"}, "-", std::nullopt, 16},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(::testing::PrintToString(row.arguments));
    const ParsedArgs parsed = ParseArgs(row.arguments);
    ASSERT_TRUE(parsed.args.has_value()) << parsed.error;
    EXPECT_EQ(parsed.args->inputFile, row.inputFile);
    EXPECT_EQ(parsed.args->shard, row.shard);
    EXPECT_EQ(parsed.args->pagesAtOnce, row.pages);
    EXPECT_EQ(parsed.args->url, "");
  }
}

TEST(ParseArgsTest, HelpAndVersionAnswerBesideMistakes) {
  // "--fast" and "-j 0" are each errors on their own, yet -h still yields args with showHelp set.
  // Help wins over mistakes wherever they stand on the line.
  const ParsedArgs help = ParseArgs({"--fast", "-h", "-j", "0"});
  ASSERT_TRUE(help.args.has_value());
  EXPECT_TRUE(help.args->showHelp);
  // Two addresses are also an error, yet --version still answers.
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
  // The expected fragments are built from a default RunOptions. If a default changes without the
  // help text changing, this test fails.
  const RunOptions defaults;
  using std::chrono::duration_cast;
  const std::string usage = UsageText();
  for (const std::string& expected : {
           "1 到 64（默认 " + std::to_string(defaults.jobs) + "）",
           "单个资源最长可用的时间（默认 " +
               std::to_string(duration_cast<seconds>(defaults.resourceDeadline).count()) + "）",
           "网页本身最长可用的时间（默认 " +
               std::to_string(duration_cast<seconds>(defaults.pageDeadline).count()) + "）",
           "一次下载最多可收的内容（默认 " + std::to_string(defaults.fetch.maxBodyBytes >> 20) + "M）",
           "整次运行最多可下载的量（默认 " + std::to_string(defaults.runByteBudget >> 30) + "G）",
           "每处理一个标签的停顿（默认 " + std::to_string(defaults.scanPauseMs) + "，",
           "User-Agent，默认：\n                           " + defaults.fetch.userAgent + "\n",
           "（默认 " + std::to_string(defaults.runTimeout.count()) + "）",
       }) {
    // Each fragment may appear anywhere in the usage text; a failure names the fragment that is
    // missing.
    EXPECT_NE(usage.find(expected), std::string::npos) << expected;
  }
}

// ParseByteCount accepts digits with one optional K, M or G suffix (a lowercase k is also shown to
// work), meaning 2^10, 2^20 or 2^30. Zero is rejected in every form, as are signs, spaces,
// decimals, a second suffix letter and T.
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
    // Comparing optionals checks both the rejection and the exact count.
    EXPECT_EQ(ParseByteCount(row.text), row.count);
  }
}

// KeptWhenQuiet decides, one status-log line at a time, what -q prints. Failure lines, the
// offline-check summary, the incomplete-copy and certificate notices, the outcome line, and stop,
// timeout and wait lines are kept. Progress and success lines, and the empty line, are dropped.
TEST(QuietLinesTest, KeepsFailuresAndTheOutcome) {
  struct Case {
    const char* line;
    bool kept;
  };
  // The list printed after the summary is dropped because it repeats failure lines already shown.
  // A kept prefix counts only at the start of a line, as the row with text before it shows.
  const Case cases[] = {
      {"img/a.png 下载失败！（HTTP 404）", true},
      {"http://127.0.0.1:9/page.html 下载失败！（无法连接）", true},
      {"写入文件失败：/tmp/x", true},
      {"离线检查：本地 3 个，缺失 0 个，网络资源 1 个，外部链接 2 个", true},
      // The list after the summary repeats the lines above it.
      {"失败：http://127.0.0.1:9/a.png（HTTP 404）", false},
      {"……共 23 个", false},
      {"副本不完整：未保存 2 个资源，打开时需联网", true},
      {"注意：本次运行不校验 HTTPS 证书", true},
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
      {"引用过多：已记录 250000 个引用，其余引用不再下载", true},
      {"已停止：未下载 12 个文件", true},
      {"已停止：共保存 4 个文件，失败 12 个；主页面：/tmp/index.html", true},
      {"已停止：主页面未保存：已停止", true},
      {"超时：运行超过 3600 秒，未下载 7 个文件", true},
      {"已停止：原有副本未改动", true},
      {"等待另一个运行完成：/tmp/index.html", true},
      {"遗留文件未处理（不是本程序留下的暂存）：/tmp/.index.html.lumivex-7-1", true},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.line);
    EXPECT_EQ(KeptWhenQuiet(row.line), row.kept);
  }
}

// OfflineReferenceLines is empty when nothing is missing, on the network or linked, even with
// local files counted. Otherwise it writes one line per entry: all "missing: " lines, then
// "network: ", then "link: ", each ending in a newline, in list order, with spaces kept as given.
TEST(OfflineReportTest, MissingThenNetworkThenLinksOneALine) {
  OfflineCheck check;
  check.local = 5;
  EXPECT_EQ(OfflineReferenceLines(check), "");
  check.missing = {Text("indexdata/a.png"), Text("indexdata/b c.css")};
  check.network = {Text("http://cdn.example/x.js")};
  check.links = {Text("https://example.org/about.html")};
  EXPECT_EQ(OfflineReferenceLines(check),
            "missing: indexdata/a.png\n"
            "missing: indexdata/b c.css\n"
            "network: http://cdn.example/x.js\n"
            "link: https://example.org/about.html\n");
  // Control bytes from a page are shown as the status log shows them, never sent raw.
  check.missing = {Text("indexdata/a\x1b]0;title\x07.png")};
  check.network = {Text("http://cdn.example/\x1b[2J\x7f.js")};
  check.links = {};
  EXPECT_EQ(OfflineReferenceLines(check),
            "missing: indexdata/a\\x1b]0;title\\x07.png\n"
            "network: http://cdn.example/\\x1b[2J\\x7f.js\n");
}

// ExitStatusFor gives 1 whenever the main page was not saved, whatever else was found. Otherwise
// it gives 3 for any counted failure, any missing local file or any browser finding, and 0 only
// when none of these occur.
TEST(ExitStatusTest, FromTheRunOutcome) {
  struct Case {
    const char* name;
    bool mainPageSaved;
    int failures;
    int exitStatus;
    bool missingLocalLink = false;  // the offline check found a local link without its file
    // What the browser check found: nothing when not made, else a finding of
    // each kind in turn ('l' a failed load, 'r' a request, 'e' an error).
    std::optional<std::string> browserFindings = std::nullopt;
  };
  // An empty findings string means the browser check ran and found nothing, so the run exits 0. A
  // nullopt means no check was made.
  const Case cases[] = {
      {"page and every resource saved", true, 0, 0},
      {"page saved, one resource failed", true, 1, 3},
      {"page saved, many failed", true, 40, 3},
      {"page not saved", false, 1, 1},
      // The failures of a run whose page failed are that page alone.
      {"page not saved, nothing counted", false, 0, 1},
      // A reference never fetched (a control byte in it) leaves a hole the log does not count.
      {"page saved, nothing failed, a local link missing", true, 0, 3, true},
      {"page saved, failures and a missing link", true, 2, 3, true},
      {"browser check clean", true, 0, 0, false, ""},
      {"browser check: a failed load", true, 0, 3, false, "l"},
      {"browser check: a network request", true, 0, 3, false, "r"},
      {"browser check: a script error", true, 0, 3, false, "e"},
      {"browser check findings, page not saved", false, 1, 1, false, "lre"},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    RunOutcome outcome;
    outcome.mainPageSaved = row.mainPageSaved;
    outcome.failures = row.failures;
    // One missing entry is enough for 3, even with failures at zero.
    if (row.missingLocalLink) outcome.offline.missing = {Text("indexdata/a.png")};
    if (row.browserFindings) {
      // emplace creates an empty check result, so a browser check that ran always exists before
      // any findings are added.
      outcome.browserCheck.emplace();
      for (const char kind : *row.browserFindings) {
        // Any letter other than 'l' or 'r' goes to scriptErrors; only which list grows matters,
        // not the finding's fields.
        auto& findings = kind == 'l'   ? outcome.browserCheck->failedLoads
                         : kind == 'r' ? outcome.browserCheck->requests
                                       : outcome.browserCheck->scriptErrors;
        findings.push_back({"file:///copy/index.html", "x"});
      }
    }
    EXPECT_EQ(ExitStatusFor(outcome), row.exitStatus);
  }
}

}  // namespace
}  // namespace lumivex::cli
