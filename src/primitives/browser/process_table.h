// The system's processes as /proc shows them: what a browser's end waits for,
// and what tests look for to see that nothing was left running. A zombie,
// dead and waiting to be reaped, holds nothing and does not run.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace lumivex::browser {

struct ProcessEntry {
  pid_t pid = -1;
  pid_t group = -1;  // its process group
  bool running = false;
};

// The process `pid`, read now; nullopt when it is gone.
std::optional<ProcessEntry> ReadProcess(pid_t pid);

// Every process of the system, read now; one that ends while it is read is left out.
std::vector<ProcessEntry> ListProcesses();

// The command line of `pid`, its arguments separated by zero bytes; empty
// when the process is gone (or a zombie, which has none).
std::string CommandLineOf(pid_t pid);

}  // namespace lumivex::browser
