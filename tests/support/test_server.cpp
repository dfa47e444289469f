#include "support/test_server.h"

#include <httplib.h>
#include <strings.h>

#include <algorithm>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "support/temp_dir.h"
#include "support/test_ca.h"

namespace lumivex::test {
namespace {

namespace fs = std::filesystem;
using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

// Sizes are compared first, so strncasecmp over a.size() never reads past b, and "Host" never
// matches "Hostname".
bool SameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && ::strncasecmp(a.data(), b.data(), a.size()) == 0;
}

// httplib files its peer's address among the headers; they were never sent.
bool IsBookkeepingHeader(const std::string& name) {
  return name == "REMOTE_ADDR" || name == "REMOTE_PORT" || name == "LOCAL_ADDR" || name == "LOCAL_PORT";
}

// Copies the fields tests compare into a RecordedRequest, leaving out the address entries httplib
// adds itself.
RecordedRequest Describe(const httplib::Request& request) {
  RecordedRequest recorded;
  recorded.method = request.method;
  recorded.target = request.target;
  recorded.path = request.path;
  recorded.version = request.version;
  recorded.clientPort = request.remote_port;
  for (const auto& [name, value] : request.headers) {
    if (!IsBookkeepingHeader(name)) recorded.headers.emplace_back(name, value);
  }
  return recorded;
}

void Answer(httplib::Response& response, const Reply& reply) {
  response.status = reply.status;
  for (const auto& [name, value] : reply.headers) response.set_header(name, value);
  response.set_content(reply.body, reply.contentType);
}

// The extension is lowercased before lookup, so "PAGE.HTML" gets text/html; an unknown or missing
// extension gets application/octet-stream.
std::string ContentTypeFor(const fs::path& file) {
  static const std::map<std::string, std::string> kTypes = {
      {".html", "text/html"},       {".htm", "text/html"},
      {".css", "text/css"},         {".js", "application/javascript"},
      {".png", "image/png"},        {".jpg", "image/jpeg"},
      {".jpeg", "image/jpeg"},      {".gif", "image/gif"},
      {".svg", "image/svg+xml"},    {".ico", "image/x-icon"},
      {".swf", "application/x-shockwave-flash"},
      {".txt", "text/plain"},       {".json", "application/json"},
  };
  std::string extension = file.extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  const auto found = kTypes.find(extension);
  return found == kTypes.end() ? "application/octet-stream" : found->second;
}

// True when any path component is "..", e.g. "a/../../x"; such paths are refused outright rather
// than normalised, even ones that would stay inside.
bool LeavesFolder(const fs::path& relative) {
  return std::any_of(relative.begin(), relative.end(), [](const fs::path& part) { return part == ".."; });
}

}  // namespace

// A linear scan in recorded order, so the first matching header wins.
std::string RecordedRequest::Header(std::string_view name) const {
  for (const auto& [headerName, value] : headers) {
    if (SameName(headerName, name)) return value;
  }
  return "";
}

bool RecordedRequest::HasHeader(std::string_view name) const {
  return std::any_of(headers.begin(), headers.end(),
                     [&](const auto& header) { return SameName(header.first, name); });
}

// Shared by the test thread and the server's threads. Handlers capture raw Impl pointers, which
// holds only because the destructor stops and joins before impl_ is freed.
struct TestServer::Impl {
  std::unique_ptr<httplib::Server> server;
  std::string scheme;
  int port = -1;
  std::thread thread;

  mutable std::mutex mutex;  // guards routes, folders and requests
  std::map<std::string, Handler> routes;
  std::vector<std::pair<std::string, std::string>> folders;  // URL prefix, folder
  std::vector<std::pair<std::string, Handler>> prefixes;      // URL prefix, handler
  std::vector<RecordedRequest> requests;
  std::size_t handling = 0;  // requests between arrival and answer
  // The highest value handling has reached; it never decreases, and ClearRequests leaves it alone.
  std::size_t peakHandling = 0;

  std::mutex stopMutex;
  std::condition_variable stopSignal;
  bool stopping = false;

  // Waits up to `duration`; true when the server is stopping meanwhile.
  bool WaitForStop(std::chrono::milliseconds duration) {
    std::unique_lock lock(stopMutex);
    // The predicate guards against spurious wakeups and returns at once if Stop ran before the
    // wait began.
    return stopSignal.wait_for(lock, duration, [this] { return stopping; });
  }

  bool Stopping() {
    std::lock_guard lock(stopMutex);
    return stopping;
  }

  void Start() {
    // Returning Handled means httplib's own routing never runs; every answer comes from Dispatch.
    server->set_pre_routing_handler([this](const httplib::Request& request, httplib::Response& response) {
      {
        std::lock_guard lock(mutex);
        // Recording happens before the answer, so Requests() already shows a request whose handler
        // is still running, as with Stall.
        requests.push_back(Describe(request));
        peakHandling = std::max(peakHandling, ++handling);
      }
      // Dispatch runs outside the lock, so a slow handler blocks neither recording nor route
      // changes for other connections.
      Dispatch(request, response);
      {
        std::lock_guard lock(mutex);
        --handling;
      }
      return httplib::Server::HandlerResponse::Handled;
    });
    // As servers in the field do on kept connections: without it an answer
    // written in two pieces waits for the client's delayed ACK (about 40 ms)
    // once a connection is reused.
    server->set_tcp_nodelay(true);
    // Binding before listening yields the port at once, so Port() and BaseUrl() are usable when
    // the constructor returns.
    port = server->bind_to_any_port("127.0.0.1");
    if (port <= 0) throw std::runtime_error("test server cannot bind to 127.0.0.1");
    // listen_after_bind blocks this thread until server->stop().
    thread = std::thread([s = server.get()] { s->listen_after_bind(); });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Polls up to 10 s for the listener to run, so a test's first request is not refused; on
    // timeout the constructor returns anyway.
    while (!server->is_running() && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }

  // The flag is set and waiters are woken before server->stop(), so handlers blocked in
  // WaitForStop return instead of holding their worker threads through shutdown.
  void Stop() {
    {
      std::lock_guard lock(stopMutex);
      stopping = true;
    }
    stopSignal.notify_all();
    server->stop();
    if (thread.joinable()) thread.join();
  }

  void Route(std::string route, Handler handler) {
    std::lock_guard lock(mutex);
    // operator[] overwrites an existing entry, so declaring a route again replaces it.
    routes[std::move(route)] = std::move(handler);
  }

  Handler FindHandler(const httplib::Request& request) {
    std::lock_guard lock(mutex);
    // The raw target is tried first, so a route "/a?x=1" beats "/a" for that exact request; then
    // the decoded path.
    for (const std::string& key : {request.target, request.path}) {
      if (const auto found = routes.find(key); found != routes.end()) return found->second;
    }
    const std::pair<std::string, std::string>* best = nullptr;
    for (const auto& folder : folders) {
      // rfind(prefix, 0) == 0 is a starts-with test. The longest matching folder wins, e.g.
      // "/site/img/" over "/site/" for "/site/img/a.png". On equal lengths, the strict comparison
      // keeps the earlier entry.
      if (request.path.rfind(folder.first, 0) == 0 && (!best || folder.first.size() > best->first.size())) {
        best = &folder;
      }
    }
    for (const auto& [prefix, handler] : prefixes) {
      // Handler prefixes are used only when no folder matched, and among them the first declared
      // wins, not the longest.
      if (!best && request.path.rfind(prefix, 0) == 0) return handler;
    }
    if (!best) return nullptr;
    // The folder and the rest of the path are copied into the handler because the lock is released
    // once this returns.
    return [folder = best->second, relative = request.path.substr(best->first.size())](
               const httplib::Request&, httplib::Response& response) { ServeFile(folder, relative, response); };
  }

  static void ServeFile(const std::string& folder, const std::string& relative, httplib::Response& response) {
    // relative_path drops the leading "/", since joining an absolute path would replace the
    // folder: folder "/f" with "/a.html" gives "/f/a.html".
    fs::path file = fs::path(folder) / fs::path(relative).relative_path();
    std::error_code error;
    // The error_code overloads keep a missing path from throwing; a directory is served by its
    // index.html.
    if (fs::is_directory(file, error)) file /= "index.html";
    if (LeavesFolder(fs::path(relative)) || !fs::is_regular_file(file, error)) {
      Answer(response, {404, "not found", "text/plain", {}});
      return;
    }
    Answer(response, {200, ReadFileContents(file.string()), ContentTypeFor(file), {}});
  }

  void Dispatch(const httplib::Request& request, httplib::Response& response) {
    // The handler is a copy taken under the lock, so replacing a route does not disturb a request
    // already running it.
    const Handler handler = FindHandler(request);
    if (!handler) {
      Answer(response, {404, "not found", "text/plain", {}});
      return;
    }
    handler(request, response);
  }
};

TestServer::TestServer() : impl_(std::make_unique<Impl>()) {
  impl_->server = std::make_unique<httplib::Server>();
  impl_->scheme = "http";
  impl_->Start();
}

TestServer::TestServer(const TestCertificateAuthority& authority) : impl_(std::make_unique<Impl>()) {
  auto server = std::make_unique<httplib::SSLServer>(authority.ServerCertFile().c_str(),
                                                     authority.ServerKeyFile().c_str());
  // is_valid is false when the certificate or key could not be loaded; failing here beats failed
  // connections later.
  if (!server->is_valid()) throw std::runtime_error("test TLS server rejected its certificate");
  impl_->server = std::move(server);
  impl_->scheme = "https";
  impl_->Start();
}

// Stop must run before impl_ is freed, as handlers and the listener thread reach Impl through raw
// pointers.
TestServer::~TestServer() { impl_->Stop(); }

int TestServer::Port() const { return impl_->port; }

std::string TestServer::BaseUrl() const {
  return impl_->scheme + "://127.0.0.1:" + std::to_string(impl_->port);
}

std::string TestServer::Url(std::string_view pathAndQuery) const { return BaseUrl() + std::string(pathAndQuery); }

void TestServer::Serve(std::string route, Reply reply) {
  // The reply is captured by value; later changes to the caller's Reply do not reach the route.
  impl_->Route(std::move(route), [reply = std::move(reply)](const httplib::Request&, httplib::Response& response) {
    Answer(response, reply);
  });
}

void TestServer::Serve(std::string route, std::string body, std::string contentType) {
  Serve(std::move(route), Reply{200, std::move(body), std::move(contentType), {}});
}

void TestServer::Respond(std::string route, Responder responder) {
  impl_->Route(std::move(route), [responder = std::move(responder)](const httplib::Request& request,
                                                                     httplib::Response& response) {
    Answer(response, responder(Describe(request)));
  });
}

void TestServer::Redirect(std::string route, std::string location, int status) {
  Serve(std::move(route), Reply{status, "moved", "text/plain", {{"Location", std::move(location)}}});
}

void TestServer::RespondUnder(std::string urlPrefix, Responder responder) {
  // Locked because FindHandler reads prefixes from worker threads, and emplace_back may reallocate
  // the vector.
  std::lock_guard lock(impl_->mutex);
  impl_->prefixes.emplace_back(std::move(urlPrefix), [responder = std::move(responder)](
                                                         const httplib::Request& request, httplib::Response& response) {
    Answer(response, responder(Describe(request)));
  });
}

void TestServer::ServeFolder(std::string urlPrefix, std::string folder) {
  std::lock_guard lock(impl_->mutex);
  impl_->folders.emplace_back(std::move(urlPrefix), std::move(folder));
}

void TestServer::Stall(std::string route) {
  Impl* impl = impl_.get();
  impl_->Route(std::move(route), [impl](const httplib::Request&, httplib::Response& response) {
    // Waits in one-hour slices until the server stops; only then is 503 set.
    while (!impl->WaitForStop(std::chrono::hours(1))) {
    }
    response.status = 503;
  });
}

void TestServer::Drip(std::string route, std::string body, std::chrono::milliseconds interval,
                      std::string contentType) {
  Impl* impl = impl_.get();
  impl_->Route(std::move(route), [impl, body = std::move(body), interval, contentType = std::move(contentType)](
                                     const httplib::Request&, httplib::Response& response) {
    // With a length given, httplib calls the provider from each new offset until body.size() bytes
    // are out; one byte per call advances the offset by one.
    response.set_content_provider(body.size(), contentType,
                                  [impl, body, interval](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                    // A failed write means the client is gone; returning false
                                    // ends the answer.
                                    if (!sink.write(body.data() + offset, 1)) return false;
                                    const bool last = offset + 1 == body.size();
                                    // There is no wait after the last byte, so a 5-byte body at
                                    // 100 ms takes about 400 ms; a stop during a wait returns
                                    // false and cuts the body short.
                                    return last || !impl->WaitForStop(interval);
                                  });
  });
}

void TestServer::EndlessBody(std::string route, std::string contentType) {
  Impl* impl = impl_.get();
  impl_->Route(std::move(route), [impl, contentType = std::move(contentType)](const httplib::Request&,
                                                                               httplib::Response& response) {
    // No length is announced, so the body ends only when a write fails or Stopping() turns true,
    // 16 KiB per call.
    response.set_content_provider(contentType, [impl](std::size_t, httplib::DataSink& sink) {
      static const std::string block(16 * 1024, 'x');
      return !impl->Stopping() && sink.write(block.data(), block.size());
    });
  });
}

void TestServer::LongBody(std::string route, std::size_t size, std::string contentType) {
  impl_->Route(std::move(route), [size, contentType = std::move(contentType)](const httplib::Request&,
                                                                               httplib::Response& response) {
    response.set_content_provider(size, contentType, [size](std::size_t offset, std::size_t, httplib::DataSink& sink) {
      static const std::string block(64 * 1024, 'L');
      // The last block is cut to the bytes left: for size 100000, the first call writes 65536, the
      // second 34464.
      return sink.write(block.data(), std::min(block.size(), size - offset));
    });
  });
}

void TestServer::ServeCompressed(std::string route, std::string body, Compression compression,
                                 std::string contentType) {
  // Compressed once, when the route is declared; Content-Encoding is sent whatever the request's
  // Accept-Encoding says.
  Serve(std::move(route), Reply{200, Compress(body, compression), std::move(contentType),
                                {{"Content-Encoding", ContentEncodingName(compression)}}});
}

void TestServer::Delay(std::string route, std::string body, std::chrono::milliseconds delay) {
  Impl* impl = impl_.get();
  impl_->Route(std::move(route), [impl, body = std::move(body), delay](const httplib::Request&,
                                                                      httplib::Response& response) {
    // The result is ignored: a stop only shortens the wait, and the body is still answered.
    impl->WaitForStop(delay);
    Answer(response, {200, body, "text/plain", {}});
  });
}

void TestServer::SetKeepAliveMax(std::size_t requestsPerConnection) {
  impl_->server->set_keep_alive_max_count(requestsPerConnection);
}

std::size_t TestServer::PeakConcurrentRequests() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->peakHandling;
}

std::vector<RecordedRequest> TestServer::Requests() const {
  std::lock_guard lock(impl_->mutex);
  // Returns a copy taken under the lock, so the caller reads it without racing the server's
  // threads.
  return impl_->requests;
}

std::size_t TestServer::RequestCount() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->requests.size();
}

std::size_t TestServer::RequestCount(std::string_view path) const {
  std::lock_guard lock(impl_->mutex);
  // Compares the decoded path, not the target, so a request for "/a?x=1" counts toward "/a".
  return static_cast<std::size_t>(std::count_if(impl_->requests.begin(), impl_->requests.end(),
                                                [&](const RecordedRequest& r) { return r.path == path; }));
}

void TestServer::ClearRequests() {
  std::lock_guard lock(impl_->mutex);
  // Clears only the record; routes and peakHandling stay.
  impl_->requests.clear();
}

}  // namespace lumivex::test

#if defined(__SANITIZE_THREAD__)
// Debian's cpp-httplib is a shared library built without ThreadSanitizer.
// The one-time set-up of its function-local statics is checked on a fast path
// (an inline atomic load) that the sanitizer cannot see, so the first requests
// of two worker threads at once are now and then reported as a race inside
// the library. Reports with a frame in it are left out; the engine and the
// tests are instrumented in full and stay checked.
extern "C" const char* __tsan_default_suppressions() { return "race:libcpp-httplib.so\n"; }
#endif
