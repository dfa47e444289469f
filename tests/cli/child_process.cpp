/*
 * Runs a program as a child in a process group of its own, with standard input from /dev/null and
 * its output and error gathered through non-blocking pipes. RunProgram wakes at least every 100 ms
 * to drain both pipes, then checks without reaping whether the child has exited or the deadline
 * has passed. Afterwards it kills the whole group and reaps the child. The exit code is set only
 * for a child that exited normally before the deadline.
 */
#include "cli/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

extern char** environ;

namespace lumivex::test {
namespace {

using Clock = std::chrono::steady_clock;

// Caller entries with a value add or replace a name, and entries without one remove it; environ
// lines lacking '=' are dropped. The map returns the lines sorted by name.
std::vector<std::string> MergedEnvironment(const ProgramSettings& settings) {
  std::map<std::string, std::string> merged;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text = *entry;
    const std::size_t equals = text.find('=');
    if (equals != std::string::npos) merged[text.substr(0, equals)] = text.substr(equals + 1);
  }
  for (const auto& [name, value] : settings.environment) {
    if (value) {
      merged[name] = *value;
    } else {
      merged.erase(name);
    }
  }
  std::vector<std::string> lines;
  for (const auto& [name, value] : merged) lines.push_back(name + "=" + value);
  return lines;
}

// The pointers point into `texts`, which must outlive them and must not grow while they are used.
std::vector<char*> NullTerminated(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (std::string& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

// Reads what is there without blocking; false once the writer has gone.
bool DrainInto(int fd, std::string& sink) {
  std::array<char, 65536> buffer{};
  while (true) {
    const ssize_t got = ::read(fd, buffer.data(), buffer.size());
    if (got > 0) {
      sink.append(buffer.data(), static_cast<std::size_t>(got));
      continue;
    }
    // A zero read means every write end is closed; errors other than EAGAIN and EINTR are also
    // taken as closed.
    if (got == 0) return false;
    return errno == EAGAIN || errno == EINTR;
  }
}

struct Pipe {
  int read = -1;
  int write = -1;
  Pipe() {
    int ends[2];
    // Close-on-exec keeps these ends out of the child except through dup2; only the read end is
    // non-blocking.
    if (::pipe2(ends, O_CLOEXEC) == 0) {
      read = ends[0];
      write = ends[1];
      ::fcntl(read, F_SETFL, O_NONBLOCK);
    }
  }
  ~Pipe() {
    if (read >= 0) ::close(read);
    if (write >= 0) ::close(write);
  }
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;
  // Once the child is spawned the parent must drop its write end, or read never returns 0 and the
  // pipe never looks closed.
  void CloseWrite() {
    if (write >= 0) ::close(write);
    write = -1;
  }
};

}  // namespace

bool IsRunnable(const std::string& program) { return ::access(program.c_str(), X_OK) == 0; }

ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                      const ProgramSettings& settings) {
  ProgramRun run;
  Pipe out, err;
  if (out.read < 0 || err.read < 0) {
    run.err = "cannot create pipes";
    return run;
  }

  std::vector<std::string> argumentTexts{program};
  argumentTexts.insert(argumentTexts.end(), arguments.begin(), arguments.end());
  std::vector<std::string> environmentTexts = MergedEnvironment(settings);
  std::vector<char*> argv = NullTerminated(argumentTexts);
  std::vector<char*> envp = NullTerminated(environmentTexts);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // A child that reads input gets end of file at once instead of waiting.
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out.write, STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, err.write, STDERR_FILENO);
  if (!settings.workingFolder.empty()) {
    posix_spawn_file_actions_addchdir_np(&actions, settings.workingFolder.c_str());
  }
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  // Group 0 makes the child lead a new group whose id is its pid, so kill(-pid) later reaches any
  // helpers left in it.
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attributes, 0);

  pid_t pid = 0;
  const int spawned = ::posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  out.CloseWrite();
  err.CloseWrite();
  if (spawned != 0) {
    run.err = "cannot start " + program + ": " + std::strerror(spawned);
    return run;
  }

  const Clock::time_point deadline = Clock::now() + settings.deadline;
  bool outOpen = true, errOpen = true;
  while (true) {
    pollfd watched[2] = {{out.read, POLLIN, 0}, {err.read, POLLIN, 0}};
    ::poll(watched, 2, 100);
    if (outOpen) outOpen = DrainInto(out.read, run.out);
    if (errOpen) errOpen = DrainInto(err.read, run.err);
    // Looked at, not reaped: while the pid stays a zombie it still names the group.
    siginfo_t info{};
    const bool exited = ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
                        info.si_pid == pid;
    if (exited) break;
    if (Clock::now() > deadline) {
      run.timedOut = true;
      break;
    }
  }
  // Helpers the program left behind (a browser's renderers) go with its group.
  ::kill(-pid, SIGKILL);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (outOpen) DrainInto(out.read, run.out);
  if (errOpen) DrainInto(err.read, run.err);
  // A timed-out run, or a child ended by a signal, leaves exitCode at its default.
  if (!run.timedOut && WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
  return run;
}

}  // namespace lumivex::test
