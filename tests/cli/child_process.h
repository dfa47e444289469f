// Running another program from a test: its arguments, its environment, its
// output, and a deadline after which it is stopped with everything it started.
#pragma once

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace lumivex::test {

struct ProgramRun {
  int exitCode = -1;     // -1 when it did not end by itself (killed, deadline)
  bool timedOut = false;
  std::string out;       // standard output, whole
  std::string err;       // standard error, whole
};

struct ProgramSettings {
  std::string workingFolder;  // empty: the test's own
  // Variables set (a value) or removed (nullopt) on top of the test's environment.
  std::map<std::string, std::optional<std::string>> environment;
  std::chrono::seconds deadline{120};
};

// Runs `program` with `arguments` in a process group of its own and waits for
// it. At the deadline the whole group is killed, so no helper process outlives
// the test.
ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                      const ProgramSettings& settings = {});

// True when `program` is a file that can be run.
bool IsRunnable(const std::string& program);

}  // namespace lumivex::test
