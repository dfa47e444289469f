// An HTTP server on raw sockets for assertions on exact bytes: it records each
// request head byte for byte and answers with bytes the test gives (or never
// answers). One connection at a time, in the order they arrive, so that a
// request made after another is also recorded after it.
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace lumivex::test {

class RawHttpServer {
 public:
  // Gets the request head (up to and including the blank line) and returns
  // the bytes to send; the connection is closed after them.
  using Responder = std::function<std::string(const std::string& head)>;
  struct NeverAnswer {};

  // Answers every request with these exact bytes.
  explicit RawHttpServer(
      std::string reply = "HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 2\r\n\r\nok");
  explicit RawHttpServer(Responder responder);
  // Reads each request and sends nothing; connections stay open until the
  // server is destroyed.
  explicit RawHttpServer(NeverAnswer);
  ~RawHttpServer();
  RawHttpServer(const RawHttpServer&) = delete;
  RawHttpServer& operator=(const RawHttpServer&) = delete;

  int Port() const { return port_; }
  std::string BaseUrl() const;             // "http://127.0.0.1:PORT"
  std::string Url(std::string_view pathAndQuery) const;

  // Every request head received so far, in order.
  std::vector<std::string> RequestHeads() const;
  // Connections accepted so far, whether or not a request came on them.
  std::size_t ConnectionCount() const { return connections_.load(); }

  // The first line of a head, without its CR LF ("GET /a HTTP/1.0").
  static std::string RequestLine(const std::string& head);
  // The value of the first header line with this name (case ignored), or "".
  static std::string HeaderValue(const std::string& head, std::string_view name);

 private:
  void Start();
  void Serve();
  void HandleConnection(int client);
  std::string ReadHead(int client);
  bool WaitReadable(int fd, int timeoutMs);

  Responder responder_;
  bool neverAnswer_ = false;
  int listener_ = -1;
  int wakeRead_ = -1;
  int wakeWrite_ = -1;
  int port_ = 0;
  std::atomic<std::size_t> connections_{0};
  std::atomic<bool> stopping_{false};
  mutable std::mutex mutex_;
  std::vector<std::string> heads_;
  std::vector<int> heldOpen_;
  std::thread thread_;
};

}  // namespace lumivex::test
