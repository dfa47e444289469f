// A local HTTP(S) server for tests: 127.0.0.1 on a port the system picks,
// serving on its own threads from construction to destruction.
//
// A test declares what the server answers (fixed replies, redirects, a whole
// folder of files, its own responder) and failure knobs (stall, drip, endless
// body), then reads back every request as the server saw it.
//
//   TestServer server;
//   server.Serve("/index.html", "<html>...</html>");
//   server.Redirect("/old", "/index.html");
//   server.ServeFolder("/site/", fixtureFolder);
//   FetchUrl(server.Url("/old"));
//   EXPECT_EQ(server.Requests().back().target, "/index.html");
//
// For the exact bytes of a request or a reply, see RawHttpServer.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/compression.h"

namespace lumivex::test {

class TestCertificateAuthority;

using HeaderList = std::vector<std::pair<std::string, std::string>>;

struct Reply {
  int status = 200;
  std::string body;
  std::string contentType = "text/html";
  HeaderList headers{};  // extra response headers
};

struct RecordedRequest {
  std::string method;
  std::string target;   // as on the request line, query and escapes kept
  std::string path;     // the target's path, percent-decoded, without the query
  std::string version;  // "HTTP/1.0"
  HeaderList headers;   // the request's headers (names as the server keeps them)
  int clientPort = 0;   // the client's end of the connection: one port, one connection

  // The first value of the named header (case ignored), or "" when absent.
  std::string Header(std::string_view name) const;
  bool HasHeader(std::string_view name) const;
};

using Responder = std::function<Reply(const RecordedRequest&)>;

class TestServer {
 public:
  // Plain HTTP.
  TestServer();
  // HTTPS with the authority's server certificate (valid for 127.0.0.1).
  explicit TestServer(const TestCertificateAuthority& authority);
  ~TestServer();
  TestServer(const TestServer&) = delete;
  TestServer& operator=(const TestServer&) = delete;

  int Port() const;
  // "http://127.0.0.1:PORT" (or "https://..."), without a trailing "/".
  std::string BaseUrl() const;
  // BaseUrl() + pathAndQuery.
  std::string Url(std::string_view pathAndQuery) const;

  // Routes. A request is matched first on its whole target (path and query as
  // sent), then on its decoded path, then on the folder prefixes, longest
  // first; anything else is answered 404. Declaring a route again replaces it;
  // routes may be declared while the server runs.
  void Serve(std::string route, Reply reply);
  void Serve(std::string route, std::string body, std::string contentType = "text/html");
  void Respond(std::string route, Responder responder);
  void Redirect(std::string route, std::string location, int status = 302);
  // Files under `folder`, by the decoded path after `urlPrefix`; the content
  // type follows the file extension; ".." never leaves the folder.
  void ServeFolder(std::string urlPrefix, std::string folder);
  // Every path under `urlPrefix` that no route or folder answers, by `responder`.
  void RespondUnder(std::string urlPrefix, Responder responder);

  // Failure knobs. Stall: read the request, answer nothing until the server
  // stops (it holds one of the server's eight or more worker threads).
  void Stall(std::string route);
  // The body one byte per interval, with its full Content-Length announced.
  void Drip(std::string route, std::string body, std::chrono::milliseconds interval,
            std::string contentType = "text/html");
  // A 200 answer whose body never ends (no length; until the client leaves).
  void EndlessBody(std::string route, std::string contentType = "application/octet-stream");
  // A 200 answer of `size` bytes with its length announced, made block by
  // block as it is sent, so the server never holds it whole.
  void LongBody(std::string route, std::size_t size, std::string contentType = "application/octet-stream");
  // `body` compressed, with its Content-Encoding, whatever the request offered.
  void ServeCompressed(std::string route, std::string body, Compression compression,
                       std::string contentType = "text/html");
  // Answers `body` after `delay` (at once when the server stops).
  void Delay(std::string route, std::string body, std::chrono::milliseconds delay);

  // How many requests one connection may carry before the server closes it
  // (5 unless changed; 1: every answer closes its connection). Set it before
  // the first request.
  void SetKeepAliveMax(std::size_t requestsPerConnection);

  // The most requests the server was handling at once, each counted from its
  // arrival until its answer is ready (for Delay, until the delay is over).
  std::size_t PeakConcurrentRequests() const;

  // Every request received so far, in the order the server took them up.
  std::vector<RecordedRequest> Requests() const;
  std::size_t RequestCount() const;
  // Requests whose decoded path is `path`.
  std::size_t RequestCount(std::string_view path) const;
  void ClearRequests();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace lumivex::test
