// The browser as a child process: headless, its own process group, a fresh
// profile in a temporary folder, the DevTools protocol on two pipes (it reads
// commands on its fd 3 and writes answers and events on its fd 4), and no
// network listener. The child asks the kernel to kill it when the thread that
// started it ends (PR_SET_PDEATHSIG), so it never outlives the program, not
// even one killed with SIGKILL. The destructor kills the whole group and
// removes the profile; the folder of a program killed before it could is
// removed by the next start (browser_work_folder.h).
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

#include "primitives/browser/browser_failure.h"
#include "primitives/browser/browser_work_folder.h"

namespace lumivex::browser {

struct LaunchSettings {
  std::string browserPath;  // empty: FindBrowser()
  int windowWidth = 800;
  int windowHeight = 600;
  std::vector<std::string> extraArguments;  // added after the driver's own
};

class BrowserProcess {
 public:
  // Starts the browser; on failure returns null and says why in `error`.
  static std::unique_ptr<BrowserProcess> Start(const LaunchSettings& settings, BrowserError& error);
  ~BrowserProcess();
  BrowserProcess(const BrowserProcess&) = delete;
  BrowserProcess& operator=(const BrowserProcess&) = delete;

  pid_t pid() const { return pid_; }
  // The ends of the two pipes that stay with us.
  int commandFd() const { return commandFd_; }
  int answerFd() const { return answerFd_; }
  const std::string& profileFolder() const { return profileFolder_; }
  // The last lines the browser wrote on its standard error (for a failure message).
  std::string LogTail() const;
  // Kills the process group and waits for the browser; idempotent.
  void Kill();

 private:
  BrowserProcess() = default;

  pid_t pid_ = -1;
  int commandFd_ = -1;
  int answerFd_ = -1;
  std::unique_ptr<BrowserWorkFolder> work_;  // removed at the end: profile, home, log
  std::string workFolder_;
  std::string profileFolder_;
  std::string logPath_;
};

// The command line the browser is started with (without the program itself).
std::vector<std::string> BrowserArguments(const LaunchSettings& settings, const std::string& profileFolder);

}  // namespace lumivex::browser
