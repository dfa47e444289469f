#include "primitives/browser/process_table.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

namespace lumivex::browser {
namespace {

namespace fs = std::filesystem;

// A file of /proc, read with read(2): the process may end while it is read,
// and the read then fails, which a C++ stream reports by throwing. Empty when
// it could not be read.
std::string ReadProcFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  std::string text;
  char buffer[4096];
  for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(got));
  ::close(fd);
  return text;
}

std::string ProcFile(pid_t pid, const char* name) { return "/proc/" + std::to_string(pid) + "/" + name; }

}  // namespace

std::optional<ProcessEntry> ReadProcess(pid_t pid) {
  // "pid (name) state ppid pgrp ...": the name is read up to its last ")",
  // since it may hold spaces and either parenthesis itself.
  const std::string stat = ReadProcFile(ProcFile(pid, "stat"));
  const std::size_t nameEnd = stat.rfind(')');
  char state = 0;
  int parent = 0, group = 0;
  if (nameEnd == std::string::npos || std::sscanf(stat.c_str() + nameEnd + 1, " %c %d %d", &state, &parent, &group) != 3) {
    return std::nullopt;
  }
  return ProcessEntry{pid, static_cast<pid_t>(group), state != 'Z' && state != 'X'};
}

std::vector<ProcessEntry> ListProcesses() {
  std::vector<ProcessEntry> processes;
  std::error_code error;
  for (fs::directory_iterator entry("/proc", error), end; !error && entry != end; entry.increment(error)) {
    const std::string name = entry->path().filename().string();
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    if (const std::optional<ProcessEntry> process = ReadProcess(static_cast<pid_t>(std::stol(name)))) {
      processes.push_back(*process);
    }
  }
  return processes;
}

std::string CommandLineOf(pid_t pid) { return ReadProcFile(ProcFile(pid, "cmdline")); }

}  // namespace lumivex::browser
