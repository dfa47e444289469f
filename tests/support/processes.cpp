/*
 * Answers questions about other processes from a fresh browser::ListProcesses listing on every
 * call, counting only entries marked running.
 */
#include "support/processes.h"

#include "primitives/browser/process_table.h"

namespace lumivex::test {

int RunningInGroup(pid_t group) {
  int running = 0;
  for (const browser::ProcessEntry& process : browser::ListProcesses()) {
    if (process.running && process.group == group) ++running;
  }
  return running;
}

std::vector<pid_t> ProcessesNaming(const std::string& text) {
  std::vector<pid_t> found;
  for (const browser::ProcessEntry& process : browser::ListProcesses()) {
    // The running check comes first, so command lines are read only for running processes. The
    // match is a plain substring search.
    if (process.running && browser::CommandLineOf(process.pid).find(text) != std::string::npos) {
      found.push_back(process.pid);
    }
  }
  return found;
}

pid_t ProcessGroupOf(pid_t pid) {
  const std::optional<browser::ProcessEntry> process = browser::ReadProcess(pid);
  return process ? process->group : -1;
}

}  // namespace lumivex::test
