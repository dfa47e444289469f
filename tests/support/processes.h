// Looking for running processes in /proc, for tests of what a program leaves
// behind. A zombie, dead and waiting for the system's first process to reap
// it, does not count as running.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace lumivex::test {

// How many processes of process group `group` still run.
int RunningInGroup(pid_t group);

// The running processes whose command line holds `text`.
std::vector<pid_t> ProcessesNaming(const std::string& text);

// The process group of `pid`, or -1 when it is gone.
pid_t ProcessGroupOf(pid_t pid);

}  // namespace lumivex::test
