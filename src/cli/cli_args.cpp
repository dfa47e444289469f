#include "cli/cli_args.h"

#include <CLI/CLI.hpp>

#include <charconv>
#include <cstring>
#include <chrono>
#include <limits>

#include "cli/byte_count.h"

namespace lumivex::cli {
namespace {

constexpr const char* kProgramName = "lumivex-cli";

// Written out rather than generated, so that it reads like the manual page.
// In Chinese, like the status log the program prints.
constexpr const char* kUsage =
    "用法：lumivex-cli 网页地址 [选项]\n"
    "      lumivex-cli -i 地址列表 [-o 文件夹/] [--shard K/N] [选项]\n"
    "把网页地址所指的网页，连同它的样式表、脚本、图片、背景图片和 Flash 动画，\n"
    "复制到本地磁盘，并改写其中的链接，使副本可以直接从磁盘打开。\n"
    "没有 scheme:// 的地址按 http:// 下载。\n"
    "运行状态随运行逐行打印在标准输出上；标准错误是终端时，其上显示进度\n"
    "（已完成 n / N 个文件，x MB；有失败时另计“失败 m 个”，不足 1 MB 时以 KB 计）。\n"
    "副本缺少资源时（被停止、超时或有资源失败），离线检查后一行写明\n"
    "“副本不完整：未保存 N 个资源，打开时需联网”。\n"
    "\n"
    "选项：\n"
    "  -o, --output 路径        主页面的保存位置，相对于当前文件夹；是文件夹（已存在，\n"
    "                           或以 / 结尾）时保存为其中的 index.html；缺少的文件夹\n"
    "                           会被创建。默认：当前文件夹中下一个编号的 index<N>.html\n"
    "  -q, --quiet              只打印失败的行、离线检查和总结\n"
    "  -v, --verbose            运行后逐行列出副本中缺失的引用、网络资源和外部链接\n"
    "      --log 文件           把完整的运行状态随运行写入文件（UTF-8，CR LF 行尾），\n"
    "                           不受 --quiet 影响；文件无法写入时不开始运行\n"
    "  -j, --jobs N             同时进行的传输数，1 到 64（默认 8）\n"
    "      --timeout 秒数       单个资源最长可用的时间（默认 120）\n"
    "      --page-timeout 秒数  网页本身最长可用的时间（默认 300）\n"
    "      --max-size 字节数    一次下载最多可收的内容（默认 256M）\n"
    "      --max-total 字节数   整次运行最多可下载的量（默认 1G）\n"
    "      --scan-pause 毫秒    扫描网页时每处理一个标签的停顿（默认 1，0：不停顿）\n"
    "      --run-timeout 秒数   整次运行最长可用的时间；超过后不再下载，副本照常完成\n"
    "                           （默认 3600）\n"
    "      --user-agent 文本    请求中的 User-Agent，默认：\n"
    "                           Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)\n"
    "      --header \"名称: 值\"  每个请求附加的请求头，可多次给出\n"
    "      --no-check-certificate\n"
    "                           不校验 HTTPS 服务器的证书（用自建证书的内部网站）\n"
    "      --no-module-inlining\n"
    "                           网页的 ES 模块保持为普通文件（供经 HTTP 提供的副本用），\n"
    "                           不内嵌进网页；默认内嵌，使副本从磁盘打开也能运行\n"
    "      --update             保存路径上已有同一网页地址的副本时，按其记录的\n"
    "                           ETag/Last-Modified 发送条件请求，未改变的文件沿用原有\n"
    "                           副本中的文件，不再下载（不用于 -i）\n"
    "      --warc 文件          把本次运行的每次请求和应答按原样记入 WARC/1.1 文件；\n"
    "                           文件名以 .gz 结尾时每条记录单独 gzip 压缩；与 -i 同用时\n"
    "                           整批记入一个文件，文件名中的 %K 换成份号\n"
    "      --browser            静态下载之后在浏览器（LUMIVEX_BROWSER，默认 PATH 上的\n"
    "                           chromium）中打开原网页并滚动，补下它运行时请求的资源；\n"
    "                           副本中的脚本改从已保存的文件取得这些资源。找不到浏览器时\n"
    "                           跳过这一步并说明原因。随后做浏览器检查（见 --check-in-browser）\n"
    "      --rendered           保存浏览器显示的网页：在浏览器中运行网页的脚本并滚动\n"
    "                           浏览后保存其文档（去掉脚本和事件属性，保留表单内容、\n"
    "                           开放的 Shadow DOM 和画布的图像），再照常保存资源；\n"
    "                           用于从磁盘打开时脚本无法运行的网页。随后做浏览器检查\n"
    "      --check-in-browser   保存后做浏览器检查：在浏览器中先打开原网页，再断网打开\n"
    "                           副本，报告副本比原网页多出的加载失败、联网请求和脚本错误\n"
    "                           （“浏览器检查：加载失败 F 个，联网请求 N 个，脚本错误 E 个”）。\n"
    "                           浏览器用 LUMIVEX_BROWSER 所指的程序，默认 chromium；\n"
    "                           找不到浏览器时跳过并说明原因\n"
    "\n"
    "一批网页（-i）：\n"
    "  -i, --input-file 文件    逐行读取网页地址（- 为标准输入），复制到 -o 所指的文件夹\n"
    "                           （默认当前文件夹）；空行和以 # 开头的行跳过，有误的行\n"
    "                           报告行号后跳过（计为失败）。每个网页按地址命名\n"
    "                           （名称-地址的散列.html），所有网页共用一个 data/\n"
    "                           文件夹：同一地址只下载一次、只有一个名称。\n"
    "                           每行输出前标有该网页在列表中的行号，如“[3] …”，\n"
    "                           最后一行总结整批；退出状态取各网页中最差的\n"
    "      --pages N            同时复制的网页数，1 到 16（默认 6）；-j 的传输数和每台\n"
    "                           主机 6 个的上限对整批有效\n"
    "      --shard K/N          只取列表中第 K 份（共 N 份）：地址文字的 FNV-1a 64\n"
    "                           散列除以 N 余 K-1 者；-o 中的 %K 换成 K。各份的文件夹\n"
    "                           可直接合并（cp -r），与一次复制整个列表的结果相同\n"
    "\n"
    "  -h, --help               显示本帮助\n"
    "      --version            显示版本\n"
    "\n"
    "字节数可带后缀 K、M 或 G（1024 的幂）：--max-size 64M；须小于 2G。\n"
    "\n"
    "退出状态：\n"
    "  0  网页和全部资源均已保存\n"
    "  1  网页未保存，或副本的文件无法写入（原有的副本保持不变）\n"
    "  2  命令行有误\n"
    "  3  网页已保存，但至少有一个资源失败，或副本中有本地链接找不到文件，\n"
    "     或浏览器检查发现加载失败、联网请求或脚本错误\n"
    "  130、143  被 SIGINT（Ctrl+C）或 SIGTERM 停止：同一路径上已有副本时它保持不变，\n"
    "            否则副本含停止前已保存的文件，链接已改写；\n"
    "            再收到一次信号则立即结束，原有的副本保持不变\n";

// Longer deadlines than a day are a mistake rather than a wish, and keep the
// milliseconds far from overflowing.
constexpr int kLongestDeadlineSeconds = 24 * 60 * 60;
constexpr int kLongestPauseMs = 60 * 1000;
constexpr int kLongestRunSeconds = 7 * 24 * 60 * 60;

// Checks the text of a number option before CLI11 converts it, so that every
// wrong value gets the same plain message.
CLI::Validator WholeNumberFrom(int lowest, int highest) {
  const std::string range = std::to_string(lowest) + " 到 " + std::to_string(highest);
  return CLI::Validator(
      [lowest, highest, range](const std::string& text) -> std::string {
        int value = 0;
        const char* end = text.data() + text.size();
        const auto [stop, error] = std::from_chars(text.data(), end, value);
        if (text.empty() || error != std::errc() || stop != end || value < lowest || value > highest) {
          return "“" + text + "”不是 " + range + " 之间的整数";
        }
        return {};
      },
      "");
}

// Byte counts stay below 2 GiB: a body or a page is held and searched as one
// text, whose positions are ints.
constexpr std::uint64_t kLargestByteCount = (std::uint64_t{1} << 31) - 1;

// What an option reading a byte count stores, with the message of a bad value.
template <typename Count>
std::function<void(const std::string&)> StoreByteCount(const char* name, Count& target) {
  return [name, &target](const std::string& text) {
    const std::optional<std::uint64_t> count = ParseByteCount(text);
    if (!count) {
      throw CLI::ValidationError(name, "“" + text + "”不是字节数（例如 500000、64K、8M 或 1G）");
    }
    if (*count > kLargestByteCount || *count > std::numeric_limits<Count>::max()) {
      throw CLI::ValidationError(name, "“" + text + "”须小于 2G（2147483648 字节）");
    }
    target = static_cast<Count>(*count);
  };
}

// A request line "Name: value": a name of token characters, a colon, and no
// line break or zero byte anywhere, so that it can never end the request head
// or start another line in it.
bool IsHeaderLine(const std::string& line) {
  const std::size_t colon = line.find(':');
  if (colon == 0 || colon == std::string::npos) return false;
  for (std::size_t i = 0; i < colon; ++i) {
    const auto c = static_cast<unsigned char>(line[i]);
    if (c <= 0x20 || c >= 0x7F || std::strchr("()<>@,;:\\\"/[]?={}", c) != nullptr) return false;
  }
  return line.find_first_of(std::string("\r\n\0", 3)) == std::string::npos;
}

CLI::Validator RequestHeaderLine() {
  return CLI::Validator(
      [](const std::string& text) -> std::string {
        if (IsHeaderLine(text)) return {};
        return "“" + text + "”不是“名称: 值”形式的请求头";
      },
      "");
}

CLI::Validator OneLineText() {
  return CLI::Validator(
      [](const std::string& text) -> std::string {
        if (text.find_first_of(std::string("\r\n\0", 3)) == std::string::npos) return {};
        return "不能含有换行";
      },
      "");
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
  app.add_option("-i,--input-file", args.inputFile);
  app.add_option("--shard", args.shard);
  app.add_option("--pages", args.pagesAtOnce)->check(WholeNumberFrom(1, 16));
  app.add_option("-o,--output", args.output);
  CLI::Option* quiet = app.add_flag("-q,--quiet", args.quiet);
  app.add_flag("-v,--verbose", args.verbose)->excludes(quiet);
  app.add_option("--log", args.logFile);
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
  app.add_option("--user-agent", args.options.fetch.userAgent)->check(OneLineText());
  // One line per --header, every one kept.
  app.add_option("--header", args.options.fetch.extraHeaders)
      ->check(RequestHeaderLine())
      ->allow_extra_args(false)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
  app.add_flag_callback("--no-check-certificate", [&args] { args.options.fetch.verifyPeer = false; });
  app.add_option_function<int>("--run-timeout",
                               [&args](const int& seconds) { args.options.runTimeout = std::chrono::seconds(seconds); })
      ->check(WholeNumberFrom(1, kLongestRunSeconds));
  app.add_flag_callback("--no-module-inlining", [&args] { args.options.moduleInlining = false; });
  app.add_flag("--update", args.options.update);
  app.add_option("--warc", args.warcFile);
  app.add_flag_callback("--browser", [&args] { args.options.browser = true; });
  app.add_flag_callback("--rendered", [&args] { args.options.rendered = true; });
  app.add_flag_callback("--check-in-browser", [&args] { args.options.checkInBrowser = true; });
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
    if (extra.size() > 1 && extra[0] == '-') return "未知选项：" + extra;
  }
  return "给出了不止一个网页地址：" + (extras.empty() ? std::string() : extras.front());
}

// CLI11 begins its messages about one option with the option's name and ": ".
std::string OptionNamed(const std::string& message) {
  const std::size_t colon = message.find(':');
  return colon == std::string::npos ? std::string() : message.substr(0, colon);
}

// CLI11's own messages in the words of this program; those about a value
// (the validators above) are ours already.
std::string DescribeParseError(const CLI::ParseError& error) {
  const std::string message = error.what();
  if (dynamic_cast<const CLI::ExcludesError*>(&error)) return "--quiet 与 --verbose 不能同时使用";
  if (dynamic_cast<const CLI::ArgumentMismatch*>(&error)) return OptionNamed(message) + ": 缺少值";
  if (dynamic_cast<const CLI::ValidationError*>(&error) || dynamic_cast<const CLI::ConversionError*>(&error)) {
    return message;
  }
  return "命令行有误：" + message;
}

// A batch takes its addresses from its list, and only a batch takes --shard
// and --pages; it does not update earlier copies.
std::string CheckBatch(const CliArgs& args) {
  if (!args.inputFile) {
    if (args.shard) return "--shard 只用于 -i";
    if (args.pagesAtOnce != CliArgs().pagesAtOnce) return "--pages 只用于 -i";
    return {};
  }
  if (args.inputFile->empty()) return "-i 需要一个文件";
  if (!args.url.empty()) return "-i 与网页地址不能同时给出";
  // The pages of a batch share one data folder, which keeps no validators.
  if (args.options.update) return "--update 不能与 -i 同用";
  return {};
}

std::string CheckRequired(const CliArgs& args) {
  if (args.inputFile) return CheckBatch(args);
  if (std::string problem = CheckBatch(args); !problem.empty()) return problem;
  if (args.url.empty()) return "没有给出网页地址";
  if (args.url.find_first_not_of(" \t") == std::string::npos) return "网页地址是空的";
  if (args.output && args.output->empty()) return "-o 需要一个路径";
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
    return {std::nullopt, OneLine(DescribeParseError(error))};
  }
  if (std::string problem = CheckRequired(args); !problem.empty()) return {std::nullopt, problem};
  return {args, ""};
}

std::string UsageText() { return kUsage; }

std::string VersionText() { return std::string(kProgramName) + " " + LUMIVEX_VERSION; }

}  // namespace lumivex::cli
