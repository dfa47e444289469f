#include "support/processes.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

namespace lumivex::test {
namespace {

namespace fs = std::filesystem;

struct ProcessState {
  char state = 0;
  pid_t group = -1;
};

// A file of /proc, read with read(2): a process may end while it is read,
// and the read then fails (ESRCH), which a C++ stream reports by throwing.
// Empty when it could not be read.
std::string ReadProcFile(const fs::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  std::string text;
  char buffer[4096];
  for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(got));
  ::close(fd);
  return text;
}

// From /proc/<pid>/stat: the fields after the name, which may hold spaces
// and parentheses itself, so it is read up to its last ")".
bool ReadState(const fs::path& folder, ProcessState& read) {
  const std::string line = ReadProcFile(folder / "stat");
  const std::size_t nameEnd = line.rfind(')');
  int parent = 0, group = 0;
  if (nameEnd == std::string::npos || std::sscanf(line.c_str() + nameEnd + 1, " %c %d %d", &read.state, &parent, &group) != 3)
    return false;
  read.group = group;
  return true;
}

bool Runs(const ProcessState& process) { return process.state != 'Z' && process.state != 'X'; }

}  // namespace

int RunningInGroup(pid_t group) {
  int running = 0;
  for (const fs::directory_entry& entry : fs::directory_iterator("/proc")) {
    ProcessState process;
    if (ReadState(entry.path(), process) && process.group == group && Runs(process)) ++running;
  }
  return running;
}

std::vector<pid_t> ProcessesNaming(const std::string& text) {
  std::vector<pid_t> found;
  for (const fs::directory_entry& entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    const std::string arguments = ReadProcFile(entry.path() / "cmdline");
    ProcessState process;
    if (arguments.find(text) != std::string::npos && ReadState(entry.path(), process) && Runs(process))
      found.push_back(static_cast<pid_t>(std::stol(name)));
  }
  return found;
}

pid_t ProcessGroupOf(pid_t pid) {
  ProcessState process;
  return ReadState(fs::path("/proc") / std::to_string(pid), process) ? process.group : -1;
}

}  // namespace lumivex::test
