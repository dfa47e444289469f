#include "ui/termination_signals.h"

#include <cerrno>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

#include <QSocketNotifier>

namespace lumivex::ui {
namespace {

volatile std::sig_atomic_t signalSocket = -1;

extern "C" void OnTerminationSignal(int /*signal*/) {
  const int savedErrno = errno;
  const char byte = 1;
  // A full socket already holds a wake-up: losing this byte loses nothing.
  [[maybe_unused]] const ssize_t written = ::write(signalSocket, &byte, 1);
  errno = savedErrno;
}

bool InstallHandler(int signal) {
  struct sigaction action {};
  action.sa_handler = OnTerminationSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  return ::sigaction(signal, &action, nullptr) == 0;
}

void RestoreDefault(int signal) {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  ::sigaction(signal, &action, nullptr);
}

}  // namespace

TerminationSignals::TerminationSignals(QObject* parent) : QObject(parent) {
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, sockets_) != 0) {
    sockets_[0] = sockets_[1] = -1;
    return;
  }
  signalSocket = sockets_[0];
  if (!InstallHandler(SIGTERM) || !InstallHandler(SIGINT)) {
    RestoreDefault(SIGTERM);
    RestoreDefault(SIGINT);
    return;
  }
  notifier_ = new QSocketNotifier(sockets_[1], QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, &TerminationSignals::Drain);
}

TerminationSignals::~TerminationSignals() {
  RestoreDefault(SIGTERM);
  RestoreDefault(SIGINT);
  signalSocket = -1;
  for (const int socket : sockets_) {
    if (socket != -1) ::close(socket);
  }
}

void TerminationSignals::Drain() {
  char bytes[16];
  while (::read(sockets_[1], bytes, sizeof bytes) > 0) {
  }
  // The first signal closes the window, which lets a run finish its copy;
  // a second one ends the program at once by the default action.
  RestoreDefault(SIGTERM);
  RestoreDefault(SIGINT);
  emit received();
}

}  // namespace lumivex::ui
