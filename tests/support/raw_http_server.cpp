/*
 * Serves one loopback connection at a time on a background thread. Start opens a wake pipe and a
 * listener on a port the kernel picks, then runs Serve. Serve waits on the listener and hands each
 * accepted socket to HandleConnection, which reads the head with ReadHead, records it under the
 * mutex, and then either sends the reply or keeps the socket open. The destructor sets stopping_
 * and writes one byte to the pipe. That byte is never read, so every later WaitReadable returns
 * false at once and every wait in the thread ends.
 */
#include "support/raw_http_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <strings.h>

namespace lumivex::test {
namespace {

constexpr std::size_t kMaxHeadBytes = 64 * 1024;
constexpr int kHeadTimeoutMs = 5000;
constexpr int kDrainTimeoutMs = 1000;

void SendAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    // MSG_NOSIGNAL turns a write to a closed peer into an error instead of a SIGPIPE that would
    // end the test program. On an error or a zero-byte send, the rest of the reply is given up.
    const ssize_t sent = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    if (sent <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(sent));
  }
}

}  // namespace

RawHttpServer::RawHttpServer(std::string reply)
    : responder_([reply = std::move(reply)](const std::string&) { return reply; }) {
  Start();
}

RawHttpServer::RawHttpServer(Responder responder) : responder_(std::move(responder)) { Start(); }

RawHttpServer::RawHttpServer(NeverAnswer) : neverAnswer_(true) { Start(); }

void RawHttpServer::Start() {
  int pipeEnds[2];
  if (::pipe2(pipeEnds, O_CLOEXEC) != 0) throw std::runtime_error("pipe2 failed");
  wakeRead_ = pipeEnds[0];
  wakeWrite_ = pipeEnds[1];

  listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 asks the kernel for a free port, which getsockname reads back into address.
  address.sin_port = 0;
  socklen_t length = sizeof address;
  // A backlog of 64 lets connections queue while one is being handled.
  if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listener_, 64) != 0 ||
      ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    throw std::runtime_error("cannot listen on 127.0.0.1");
  }
  port_ = ntohs(address.sin_port);
  thread_ = std::thread([this] { Serve(); });
}

RawHttpServer::~RawHttpServer() {
  // stopping_ is set before the wake byte is written, so Serve sees it once woken and leaves its
  // loop.
  stopping_ = true;
  const char wake = 1;
  [[maybe_unused]] ssize_t ignored = ::write(wakeWrite_, &wake, 1);
  if (thread_.joinable()) thread_.join();
  // Sockets held for NeverAnswer are closed only here, after the thread has stopped, so their
  // clients see the close at this point.
  for (int fd : heldOpen_) ::close(fd);
  ::close(listener_);
  ::close(wakeRead_);
  ::close(wakeWrite_);
}

std::string RawHttpServer::BaseUrl() const { return "http://127.0.0.1:" + std::to_string(port_); }

std::string RawHttpServer::Url(std::string_view pathAndQuery) const {
  return BaseUrl() + std::string(pathAndQuery);
}

std::vector<std::string> RawHttpServer::RequestHeads() const {
  std::lock_guard lock(mutex_);
  return heads_;
}

std::string RawHttpServer::RequestLine(const std::string& head) { return head.substr(0, head.find("\r\n")); }

std::string RawHttpServer::HeaderValue(const std::string& head, std::string_view name) {
  std::size_t lineStart = head.find("\r\n");
  while (lineStart != std::string::npos) {
    lineStart += 2;
    const std::size_t lineEnd = head.find("\r\n", lineStart);
    const std::string line = head.substr(lineStart, lineEnd - lineStart);
    const std::size_t colon = line.find(':');
    // Requiring colon == name.size() means the whole name must come before the colon, so "Host"
    // does not match a "Hosts:" line.
    if (colon == name.size() && ::strncasecmp(line.data(), name.data(), name.size()) == 0) {
      // Only spaces after the colon are skipped; trailing blanks stay in the value.
      const std::size_t valueStart = line.find_first_not_of(' ', colon + 1);
      return valueStart == std::string::npos ? "" : line.substr(valueStart);
    }
    // When the last line has no CR LF, lineEnd is npos and the walk ends.
    lineStart = lineEnd;
  }
  return "";
}

// True when `fd` has data (or was closed) before the time-out and before the
// server is asked to stop.
bool RawHttpServer::WaitReadable(int fd, int timeoutMs) {
  pollfd watched[2] = {{fd, POLLIN, 0}, {wakeRead_, POLLIN, 0}};
  int ready;
  do {
    ready = ::poll(watched, 2, timeoutMs);
  } while (ready < 0 && errno == EINTR);
  // False on time-out, on a poll error, and whenever the wake pipe is readable, even if fd has
  // data too.
  return ready > 0 && watched[1].revents == 0 && watched[0].revents != 0;
}

void RawHttpServer::Serve() {
  while (!stopping_) {
    if (!WaitReadable(listener_, -1)) continue;
    const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) continue;
    // Counted before any reading, so a connection that sends nothing still counts.
    ++connections_;
    HandleConnection(client);
  }
}

std::string RawHttpServer::ReadHead(int client) {
  std::string head;
  char buffer[4096];
  // Stops at the blank line, at 64 KiB, after five seconds of silence or when the client closes. A
  // single read can carry bytes past the blank line, and those are recorded with the head.
  while (head.find("\r\n\r\n") == std::string::npos && head.size() < kMaxHeadBytes) {
    if (!WaitReadable(client, kHeadTimeoutMs)) break;
    const ssize_t got = ::recv(client, buffer, sizeof buffer, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    head.append(buffer, static_cast<std::size_t>(got));
  }
  return head;
}

void RawHttpServer::HandleConnection(int client) {
  const std::string head = ReadHead(client);
  {
    std::lock_guard lock(mutex_);
    heads_.push_back(head);
    if (neverAnswer_) {
      heldOpen_.push_back(client);
      return;
    }
  }
  SendAll(client, responder_(head));
  // Close gracefully: end our side, then wait for the client to finish
  // reading so that no reset cuts the reply short.
  ::shutdown(client, SHUT_WR);
  char buffer[512];
  while (WaitReadable(client, kDrainTimeoutMs) && ::recv(client, buffer, sizeof buffer, 0) > 0) {
  }
  ::close(client);
}

}  // namespace lumivex::test
