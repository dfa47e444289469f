#include "primitives/browser/browser_process.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "primitives/browser/browser_location.h"
#include "primitives/browser/browser_work_folder.h"
#include "primitives/browser/process_table.h"

namespace lumivex::browser {
namespace {

namespace fs = std::filesystem;

// How long a killed browser's processes are waited for at most.
constexpr auto kLongestBrowserEnd = std::chrono::seconds(2);

std::string TemporaryRoot() {
  const char* tmp = std::getenv("TMPDIR");
  return tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
}

void CloseIfOpen(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// Everything the child needs, prepared before fork: after it, only
// async-signal-safe calls are allowed (the parent may have threads).
struct ChildPlan {
  std::vector<std::string> argumentTexts;
  std::vector<char*> argv;
  std::vector<std::string> environmentTexts;
  std::vector<char*> envp;
  int commandRead = -1;   // becomes the child's fd 3
  int answerWrite = -1;   // becomes the child's fd 4
  int log = -1;           // the child's standard output and error
  int nothing = -1;       // /dev/null as its standard input
  pid_t parent = 0;
};

// The environment of the program, with the browser's home, caches and
// temporary files (its shared memory, with --disable-dev-shm-usage) moved into
// the work folder, so that nothing is left in the user's or the system's
// folders, not even by a browser killed before it could clean up.
std::vector<std::string> ChildEnvironment(const std::string& workFolder) {
  std::vector<std::string> texts;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    const std::string_view text(*entry);
    if (text.starts_with("HOME=") || text.starts_with("XDG_CONFIG_HOME=") || text.starts_with("XDG_CACHE_HOME=") ||
        text.starts_with("TMPDIR="))
      continue;
    texts.emplace_back(text);
  }
  texts.push_back("HOME=" + workFolder + "/home");
  texts.push_back("XDG_CONFIG_HOME=" + workFolder + "/home/.config");
  texts.push_back("XDG_CACHE_HOME=" + workFolder + "/home/.cache");
  texts.push_back("TMPDIR=" + workFolder + "/tmp");
  return texts;
}

// The processes of a killed browser that still run: those of its process
// group, and those that left the group (its crash handler starts a session
// of its own) but name its work folder on their command line.
std::vector<pid_t> StillRunning(pid_t group, const std::string& workFolder) {
  std::vector<pid_t> running;
  for (const ProcessEntry& process : ListProcesses()) {
    if (!process.running) continue;
    if (process.group == group ||
        (!workFolder.empty() && CommandLineOf(process.pid).find(workFolder + "/") != std::string::npos)) {
      running.push_back(process.pid);
    }
  }
  return running;
}

[[noreturn]] void RunChild(const ChildPlan& plan) {
  // Die with the thread that started us, and make sure it had not already gone
  // before the request took effect.
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (::getppid() != plan.parent) ::_exit(127);
  ::setpgid(0, 0);
  // Move the pipe ends above 4 first, in case one of them is 3 or 4 already.
  const int commandRead = ::fcntl(plan.commandRead, F_DUPFD, 10);
  const int answerWrite = ::fcntl(plan.answerWrite, F_DUPFD, 10);
  if (commandRead < 0 || answerWrite < 0) ::_exit(127);
  if (::dup2(plan.nothing, 0) < 0 || ::dup2(plan.log, 1) < 0 || ::dup2(plan.log, 2) < 0 ||
      ::dup2(commandRead, 3) < 0 || ::dup2(answerWrite, 4) < 0)
    ::_exit(127);
  ::close_range(5, ~0U, 0);
  // Signals the program ignores or blocks would be inherited by the browser.
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  ::signal(SIGPIPE, SIG_DFL);
  ::execve(plan.argv[0], plan.argv.data(), plan.envp.data());
  ::_exit(127);
}

}  // namespace

std::vector<std::string> BrowserArguments(const LaunchSettings& settings, const std::string& profileFolder) {
  std::vector<std::string> arguments = {
      "--headless",
      "--remote-debugging-pipe",
      "--user-data-dir=" + profileFolder,
      "--disable-gpu",
      "--disable-quic",
      "--no-first-run",
      "--no-default-browser-check",
      "--disable-background-networking",
      "--disable-component-update",
      "--disable-sync",
      // Nothing the page does needs these, and each costs time at start.
      "--disable-extensions",
      "--disable-default-apps",
      "--disable-breakpad",
      "--no-pings",
      "--password-store=basic",
      "--disable-features=Translate,MediaRouter,OptimizationHints",
      "--disable-dev-shm-usage",
      "--mute-audio",
      "--hide-scrollbars",
      "--window-size=" + std::to_string(settings.windowWidth) + "," + std::to_string(settings.windowHeight),
  };
  // The sandbox cannot start as root; elsewhere it stays on.
  if (::geteuid() == 0) arguments.push_back("--no-sandbox");
  arguments.insert(arguments.end(), settings.extraArguments.begin(), settings.extraArguments.end());
  arguments.push_back("about:blank");
  return arguments;
}

std::unique_ptr<BrowserProcess> BrowserProcess::Start(const LaunchSettings& settings, BrowserError& error) {
  error = {};
  std::string program = settings.browserPath;
  if (program.empty()) {
    const BrowserLocation location = FindBrowser();
    if (!location.found()) {
      error = location.error;
      return nullptr;
    }
    program = location.path;
  }
  std::unique_ptr<BrowserProcess> process(new BrowserProcess());
  // Folders of browsers whose program was killed (SIGKILL leaves no time to
  // remove them) go before a new one is made.
  RemoveAbandonedWorkFolders(TemporaryRoot());
  process->work_ = std::make_unique<BrowserWorkFolder>(TemporaryRoot());
  process->workFolder_ = process->work_->path();
  if (process->workFolder_.empty()) {
    error = {BrowserFailure::CannotStart, std::string("cannot make a temporary folder: ") + std::strerror(errno)};
    return nullptr;
  }
  process->profileFolder_ = process->workFolder_ + "/profile";
  process->logPath_ = process->workFolder_ + "/browser.log";
  std::error_code ignored;
  fs::create_directories(process->workFolder_ + "/home", ignored);
  fs::create_directories(process->workFolder_ + "/tmp", ignored);

  ChildPlan plan;
  plan.argumentTexts.push_back(program);
  for (std::string& argument : BrowserArguments(settings, process->profileFolder_))
    plan.argumentTexts.push_back(std::move(argument));
  for (std::string& text : plan.argumentTexts) plan.argv.push_back(text.data());
  plan.argv.push_back(nullptr);
  plan.environmentTexts = ChildEnvironment(process->workFolder_);
  for (std::string& text : plan.environmentTexts) plan.envp.push_back(text.data());
  plan.envp.push_back(nullptr);

  int commands[2] = {-1, -1};
  int answers[2] = {-1, -1};
  if (::pipe2(commands, O_CLOEXEC) != 0 || ::pipe2(answers, O_CLOEXEC) != 0) {
    error = {BrowserFailure::CannotStart, std::string("cannot make the pipes: ") + std::strerror(errno)};
    for (int& fd : commands) CloseIfOpen(fd);
    return nullptr;
  }
  plan.commandRead = commands[0];
  plan.answerWrite = answers[1];
  plan.log = ::open(process->logPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  plan.nothing = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  plan.parent = ::getpid();

  const pid_t pid = plan.log >= 0 && plan.nothing >= 0 ? ::fork() : -1;
  if (pid == 0) RunChild(plan);
  const int forkErrno = errno;
  ::close(commands[0]);
  ::close(answers[1]);
  CloseIfOpen(plan.log);
  CloseIfOpen(plan.nothing);
  if (pid < 0) {
    ::close(commands[1]);
    ::close(answers[0]);
    error = {BrowserFailure::CannotStart, std::string("cannot start ") + program + ": " + std::strerror(forkErrno)};
    return nullptr;
  }
  // Also from this side, so that a kill of the group cannot miss a child that
  // has not yet run its own setpgid.
  ::setpgid(pid, pid);
  process->pid_ = pid;
  process->commandFd_ = commands[1];
  process->answerFd_ = answers[0];
  ::fcntl(process->commandFd_, F_SETFL, O_NONBLOCK);
  ::fcntl(process->answerFd_, F_SETFL, O_NONBLOCK);
  return process;
}

BrowserProcess::~BrowserProcess() {
  Kill();  // before its folder goes (with `work_`)
}

void BrowserProcess::Kill() {
  CloseIfOpen(commandFd_);
  CloseIfOpen(answerFd_);
  if (pid_ <= 0) return;
  ::kill(-pid_, SIGKILL);
  ::kill(pid_, SIGKILL);
  while (::waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
  }
  // The browser's other processes (renderers, the zygote) die with their
  // group, each in its own moment, and its crash handler, which left the
  // group, is killed by name: none is left running when the browser is said
  // to be gone. A bound, in case one cannot die (stuck in the kernel).
  const auto giveUpAt = std::chrono::steady_clock::now() + kLongestBrowserEnd;
  for (std::vector<pid_t> left = StillRunning(pid_, workFolder_);
       !left.empty() && std::chrono::steady_clock::now() < giveUpAt; left = StillRunning(pid_, workFolder_)) {
    for (const pid_t straggler : left) ::kill(straggler, SIGKILL);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  pid_ = -1;
}

std::string BrowserProcess::LogTail() const {
  std::ifstream file(logPath_);
  std::string line;
  std::vector<std::string> lines;
  while (std::getline(file, line)) {
    if (!line.empty()) lines.push_back(line);
  }
  std::string tail;
  const std::size_t from = lines.size() > 3 ? lines.size() - 3 : 0;
  for (std::size_t i = from; i < lines.size(); ++i) tail += (tail.empty() ? "" : " | ") + lines[i];
  return tail;
}

}  // namespace lumivex::browser
