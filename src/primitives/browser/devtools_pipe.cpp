#include "primitives/browser/devtools_pipe.h"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>

namespace lumivex::browser {
namespace {

constexpr auto kSlice = std::chrono::milliseconds(100);

// Waits until `fd` is ready for `events`, the deadline passes or the caller
// asks to stop. POLLHUP and POLLERR count as ready: the read or write that
// follows tells what happened.
BrowserError WaitReady(int fd, short events, Deadline deadline, const Interruption& interrupted) {
  while (true) {
    if (interrupted && interrupted()) return {BrowserFailure::Stopped, "stopped"};
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return {BrowserFailure::TimedOut, "the browser did not answer in time"};
    pollfd entry{fd, events, 0};
    const int ready = ::poll(&entry, 1, static_cast<int>(std::min(left, std::chrono::milliseconds(kSlice)).count()));
    if (ready > 0) return {};
    if (ready < 0 && errno != EINTR) return {BrowserFailure::Gone, std::string("poll: ") + std::strerror(errno)};
  }
}

// write() on a pipe whose reader is gone raises SIGPIPE, which would end the
// program: it is blocked on this thread for the write, and one it raised is
// taken off the pending set before the mask is put back.
ssize_t WriteWithoutSigpipe(int fd, const char* data, std::size_t size) {
  sigset_t pipeSignal, previous;
  sigemptyset(&pipeSignal);
  sigaddset(&pipeSignal, SIGPIPE);
  ::pthread_sigmask(SIG_BLOCK, &pipeSignal, &previous);
  const ssize_t written = ::write(fd, data, size);
  const int writeErrno = errno;
  if (written < 0 && writeErrno == EPIPE) {
    const timespec now{0, 0};
    ::sigtimedwait(&pipeSignal, nullptr, &now);
  }
  ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  errno = writeErrno;
  return written;
}

}  // namespace

BrowserError DevToolsPipe::Send(const std::string& message, Deadline deadline, const Interruption& interrupted) {
  if (writeFd_ < 0) return {BrowserFailure::Gone, "the browser's pipe is closed"};
  std::string framed = message;
  framed.push_back('\0');
  std::size_t sent = 0;
  while (sent < framed.size()) {
    const ssize_t written = WriteWithoutSigpipe(writeFd_, framed.data() + sent, framed.size() - sent);
    if (written > 0) {
      sent += static_cast<std::size_t>(written);
      continue;
    }
    if (written < 0 && errno == EINTR) continue;
    if (written < 0 && errno != EAGAIN) return {BrowserFailure::Gone, "the browser closed its command pipe"};
    if (BrowserError waited = WaitReady(writeFd_, POLLOUT, deadline, interrupted); waited.failed()) return waited;
  }
  return {};
}

BrowserError DevToolsPipe::Receive(std::string& message, Deadline deadline, const Interruption& interrupted) {
  if (readFd_ < 0) return {BrowserFailure::Gone, "the browser's pipe is closed"};
  char buffer[65536];
  while (true) {
    const std::size_t end = received_.find('\0', scanned_);
    if (end != std::string::npos) {
      message.assign(received_, 0, end);
      received_.erase(0, end + 1);
      scanned_ = 0;
      return {};
    }
    scanned_ = received_.size();
    const ssize_t got = ::read(readFd_, buffer, sizeof buffer);
    if (got > 0) {
      received_.append(buffer, static_cast<std::size_t>(got));
      continue;
    }
    if (got == 0) return {BrowserFailure::Gone, "the browser ended"};
    if (errno == EINTR) continue;
    if (errno != EAGAIN) return {BrowserFailure::Gone, std::string("reading the browser's pipe: ") + std::strerror(errno)};
    if (BrowserError waited = WaitReady(readFd_, POLLIN, deadline, interrupted); waited.failed()) return waited;
  }
}

}  // namespace lumivex::browser
