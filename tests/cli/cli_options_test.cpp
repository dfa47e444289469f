// What the request options put on the wire, the certificate check, and the
// progress line on a terminal.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cli/child_process.h"
#include "support/quick_run.h"
#include "support/raw_http_server.h"
#include "support/temp_dir.h"
#include "support/test_ca.h"
#include "support/test_server.h"

namespace lumivex {
namespace {

namespace fs = std::filesystem;

using test::ProgramRun;
using test::RawHttpServer;
using test::TempDir;
using test::TestServer;

// Each test gets its own empty program folder and working folder, and Cli runs the built program
// inside them.
class CliOptionsTest : public ::testing::Test {
 protected:
  TempDir home;
  // The working folder of every run, so a relative -o name such as "checked.html" is written here,
  // which is where the certificate test looks for it.
  TempDir work;

  // SSL_CERT_FILE is set only when a file is given, which lets the certificate test name one
  // authority as the trusted one; every run is cut at 60 seconds.
  ProgramRun Cli(const std::vector<std::string>& arguments, const std::string& trustedCaFile = "") {
    test::ProgramSettings settings;
    settings.workingFolder = work.path();
    settings.environment["LUMIVEX_HOME"] = home.path();
    // Requests to the local test servers bypass any proxy set in the environment.
    settings.environment["no_proxy"] = "127.0.0.1";
    if (!trustedCaFile.empty()) settings.environment["SSL_CERT_FILE"] = trustedCaFile;
    settings.deadline = std::chrono::seconds(60);
    return test::RunProgram(LUMIVEX_CLI_PATH, arguments, settings);
  }
};

// Every header line of a request head, name as sent, in order.
std::vector<std::string> HeaderLines(const std::string& head) {
  // The head ends with a blank line, so splitting on CRLF leaves empty strings at the end; they
  // are dropped, as is the request line at the front.
  std::vector<std::string> lines = test::SplitLines(head, "\r\n");
  lines.erase(lines.begin());  // the request line
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

TEST_F(CliOptionsTest, RequestOptionsOnTheWire) {
  struct Case {
    const char* name;
    std::vector<std::string> options;
    std::vector<std::string> headers;  // after Host, in order
  };
  // In the last case the default Accept and User-Agent lines disappear, since "accept" matches a
  // default name without regard to case, and the given lines follow Connection in the order they
  // were passed.
  const Case cases[] = {
      {"defaults",
       {},
       {"User-Agent: Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)", "Accept: */*",
        "Connection: Keep-Alive"}},
      {"user agent", {"--user-agent", "Lumivex-Test/2"},
       {"User-Agent: Lumivex-Test/2", "Accept: */*", "Connection: Keep-Alive"}},
      {"extra headers after ours, in order",
       {"--header", "X-Token: abc", "--header", "Cookie: a=1; b=2"},
       {"User-Agent: Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)", "Accept: */*",
        "Connection: Keep-Alive", "X-Token: abc", "Cookie: a=1; b=2"}},
      {"a header of ours named again takes its place",
       {"--header", "accept: text/html", "--header", "User-Agent: Other/1"},
       {"Connection: Keep-Alive", "accept: text/html", "User-Agent: Other/1"}},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    // The body, `<img src="a.gif">` (17 bytes) plus five padding bytes, is 22 bytes, which matches
    // Content-Length; the image it names means the run sends a second request.
    RawHttpServer server(
        "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\nContent-Length: 22\r\n\r\n<img src=\"a.gif\">  .  ");
    std::vector<std::string> arguments = {server.Url("/page.html"), "-o", "page.html", "--scan-pause", "0"};
    arguments.insert(arguments.end(), row.options.begin(), row.options.end());

    const ProgramRun run = Cli(arguments);

    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    const std::vector<std::string> heads = server.RequestHeads();
    // Both requests must carry the same header lines: the page and the image it names.
    ASSERT_EQ(heads.size(), 2u) << "the page and its image";
    for (const std::string& head : heads) {
      std::vector<std::string> headers = HeaderLines(head);
      ASSERT_FALSE(headers.empty());
      // Host is checked on its own because the server's port differs from run to run.
      EXPECT_TRUE(headers.front().starts_with("Host: 127.0.0.1:")) << headers.front();
      headers.erase(headers.begin());
      EXPECT_EQ(headers, row.headers);
    }
  }
}

// A server whose certificate no trusted authority signed: refused unless the
// check is turned off, which the log says.
TEST_F(CliOptionsTest, NoCheckCertificateTakesAnUntrustedServer) {
  test::TestCertificateAuthority serverAuthority;
  // The server's certificate chains to serverAuthority, which is never handed to the program.
  test::TestCertificateAuthority trustedAuthority;  // the only one trusted, and not the server's
  TestServer server(serverAuthority);
  server.Serve("/page.html", "<p>internal</p>");
  const std::string warning = "注意：本次运行不校验 HTTPS 证书";

  const ProgramRun checked =
      Cli({server.Url("/page.html"), "-o", "checked.html"}, trustedAuthority.CaFile());
  // The run ends with status 1, the log names the invalid certificate, the warning is not printed,
  // and no file is written.
  EXPECT_EQ(checked.exitCode, 1) << checked.out;
  EXPECT_NE(checked.out.find(" 下载失败！（证书无效）\n"), std::string::npos) << checked.out;
  EXPECT_EQ(checked.out.find(warning), std::string::npos);
  EXPECT_FALSE(fs::exists(work.path() + "/checked.html"));

  const ProgramRun unchecked = Cli({server.Url("/page.html"), "-o", "unchecked.html", "--no-check-certificate"},
                                   trustedAuthority.CaFile());
  EXPECT_EQ(unchecked.exitCode, 0) << unchecked.out;
  // The warning is the very first line of output, printed before the download starts.
  EXPECT_TRUE(unchecked.out.starts_with(warning + "\n开始下载网页\n")) << unchecked.out;
  EXPECT_EQ(test::ReadFileContents(work.path() + "/unchecked.html"), "<p>internal</p>");

  const ProgramRun quiet = Cli({server.Url("/page.html"), "-o", "quiet.html", "-q", "--no-check-certificate"},
                               trustedAuthority.CaFile());
  // -q does not suppress the warning.
  EXPECT_TRUE(quiet.out.starts_with(warning + "\n")) << quiet.out;
}

// On a terminal, standard error shows the progress, each report drawn over
// the last with "\r", the final count left on its own line.
TEST_F(CliOptionsTest, ProgressOnATerminal) {
  // The test is skipped where script(1) is missing, because without it the run has no terminal.
  if (!test::IsRunnable("/usr/bin/script")) GTEST_SKIP() << "script(1) gives the run a terminal";
  TestServer server;
  server.Serve("/page.html", "<img src=a.gif><img src=b.gif><img src=c.gif>");
  for (const char* path : {"/a.gif", "/b.gif", "/c.gif"}) server.Serve(path, "GIF89a", "image/gif");
  // The program path is quoted so that a path with spaces still works; standard output is
  // discarded.
  const std::string command = std::string("'") + LUMIVEX_CLI_PATH + "' " + server.Url("/page.html") +
                              " -o page.html --scan-pause 0 >/dev/null";

  // Only standard error is left on the terminal that script(1) records.
  const ProgramRun terminal =
      test::RunProgram("/usr/bin/script", {"-q", "-e", "-c", command, "/dev/null"}, [&] {
        test::ProgramSettings settings;
        settings.workingFolder = work.path();
        settings.environment["LUMIVEX_HOME"] = home.path();
        settings.environment["no_proxy"] = "127.0.0.1";
        settings.deadline = std::chrono::seconds(60);
        return settings;
      }());

  EXPECT_EQ(terminal.exitCode, 0) << terminal.out << terminal.err;
  // The first report counts only the page, because its images are not yet known. "\x1b[K" clears
  // whatever the previous, longer report left behind.
  EXPECT_NE(terminal.out.find("\r已完成 0 / 1 个文件，0 字节\x1b[K"), std::string::npos) << terminal.out;
  // The page's 45 bytes and three images of 6.
  EXPECT_NE(terminal.out.find("\r已完成 4 / 4 个文件，63 字节\x1b[K\r\n"), std::string::npos) << terminal.out;
  // The success line belongs to the log on standard output, which was sent to /dev/null, so it
  // must not show up on the terminal.
  EXPECT_EQ(terminal.out.find("下载成功"), std::string::npos) << "the log went to standard output";
}

}  // namespace
}  // namespace lumivex
