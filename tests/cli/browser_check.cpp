#include "cli/browser_check.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>

#include "cli/child_process.h"
#include "support/temp_dir.h"

namespace lumivex::test {
namespace {

namespace fs = std::filesystem;

// Records the names of files opened in some folders; the kernel queues the
// events until they are read, so no thread is needed.
class FileOpenWatcher {
 public:
  explicit FileOpenWatcher(const std::vector<std::string>& folders) : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    for (const std::string& folder : folders) {
      const int watch = ::inotify_add_watch(fd_, folder.c_str(), IN_OPEN);
      if (watch >= 0) folders_[watch] = folder;
    }
  }
  ~FileOpenWatcher() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileOpenWatcher(const FileOpenWatcher&) = delete;
  FileOpenWatcher& operator=(const FileOpenWatcher&) = delete;

  std::set<std::string> OpenedFiles() {
    std::set<std::string> opened;
    alignas(inotify_event) std::array<char, 65536> buffer{};
    while (true) {
      const ssize_t got = ::read(fd_, buffer.data(), buffer.size());
      if (got <= 0) break;
      for (ssize_t at = 0; at < got;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer.data() + at);
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        if (event->len == 0 || (event->mask & IN_ISDIR) != 0) continue;
        const auto folder = folders_.find(event->wd);
        if (folder != folders_.end()) opened.insert(folder->second + "/" + event->name);
      }
    }
    return opened;
  }

 private:
  int fd_;
  std::map<int, std::string> folders_;
};

// The string value of "key":"..." in one NetLog line (no escapes needed for
// the values read here), or "" when the line has none.
std::string JsonStringField(const std::string& line, const std::string& key) {
  const std::string opener = "\"" + key + "\":\"";
  const std::size_t start = line.find(opener);
  if (start == std::string::npos) return "";
  const std::size_t from = start + opener.size();
  const std::size_t end = line.find('"', from);
  return end == std::string::npos ? "" : line.substr(from, end - from);
}

bool IsNetworkAddress(const std::string& url) {
  for (const char* scheme : {"http://", "https://", "ws://", "wss://"}) {
    if (url.rfind(scheme, 0) == 0) return true;
  }
  return false;
}

}  // namespace

std::vector<std::string> PageRequestsInNetLog(const std::string& netLog) {
  std::vector<std::string> requests;
  std::istringstream lines(netLog);
  for (std::string line; std::getline(lines, line);) {
    // A request that a document started carries that document's origin as its
    // initiator ("null" for a file); the browser's own carry "not an origin".
    const std::string initiator = JsonStringField(line, "initiator");
    const std::string url = JsonStringField(line, "url");
    if (initiator.empty() || initiator == "not an origin") continue;
    if (IsNetworkAddress(url)) requests.push_back(url);
  }
  return requests;
}

PageRender RenderPage(const std::string& url, const RenderSettings& settings) {
  PageRender render;
  const std::string& work = settings.workFolder;
  render.screenshot = work + "/screenshot.png";
  const std::string netLog = work + "/netlog.json";
  fs::create_directories(work + "/home");

  std::vector<std::string> arguments = {
      "--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
      "--disable-background-networking", "--disable-component-update", "--disable-sync",
      "--disable-dev-shm-usage", "--no-proxy-server", "--hide-scrollbars", "--mute-audio",
      "--user-data-dir=" + work + "/profile",
      "--window-size=" + std::to_string(kScreenWidth) + "," + std::to_string(kScreenHeight),
      // Lets every load, font and script finish before the picture is taken.
      "--virtual-time-budget=5000",
      "--log-net-log=" + netLog, "--screenshot=" + render.screenshot};
  if (settings.acceptAnyCertificate) arguments.push_back("--ignore-certificate-errors");
  arguments.push_back(url);

  ProgramSettings program;
  program.workingFolder = work;
  // The browser keeps caches and keys under the home folder: give it its own.
  program.environment = {{"HOME", work + "/home"},
                         {"XDG_CONFIG_HOME", work + "/home/.config"},
                         {"XDG_CACHE_HOME", work + "/home/.cache"}};
  program.deadline = std::chrono::seconds(60);

  FileOpenWatcher watcher(settings.watchedFolders);
  const ProgramRun run = RunProgram(kChromiumPath, arguments, program);
  render.openedFiles = watcher.OpenedFiles();
  render.browserLog = run.err + run.out;

  std::error_code ignored;
  render.rendered = run.exitCode == 0 && fs::file_size(render.screenshot, ignored) > 0;
  render.pageRequests = PageRequestsInNetLog(ReadFileContents(netLog));
  return render;
}

std::string PixelColour(const std::string& png, int x, int y) {
  const std::string pixel = "%[pixel:p{" + std::to_string(x) + "," + std::to_string(y) + "}]";
  const ProgramRun run = RunProgram("/usr/bin/convert", {png, "-format", pixel, "info:"});
  return run.exitCode == 0 ? run.out : "";
}

PixelDifference ComparePngs(const std::string& first, const std::string& second) {
  PixelDifference difference;
  const ProgramRun size = RunProgram("/usr/bin/identify", {"-format", "%w %h", first});
  long width = 0, height = 0;
  if (size.exitCode != 0 || std::sscanf(size.out.c_str(), "%ld %ld", &width, &height) != 2) {
    difference.error = "identify failed: " + size.err;
    return difference;
  }
  // "compare -metric AE" prints the number of differing pixels on standard
  // error; it exits 0 (same), 1 (different) or 2 (could not compare, e.g.
  // other sizes).
  const ProgramRun run = RunProgram("/usr/bin/compare", {"-metric", "AE", first, second, "null:"});
  if (run.exitCode != 0 && run.exitCode != 1) {
    difference.error = "compare failed: " + run.err;
    return difference;
  }
  try {
    difference.differing = static_cast<long>(std::stod(run.err));
  } catch (const std::exception&) {
    difference.error = "compare printed: " + run.err;
    return difference;
  }
  difference.total = width * height;
  return difference;
}

}  // namespace lumivex::test
