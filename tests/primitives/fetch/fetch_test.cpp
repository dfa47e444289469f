/*
 * Tests FetchUrl end to end against loopback servers. RawHttpServer records each request head byte
 * for byte, and TestServer is scripted per path to serve, redirect, stall, drip, compress or serve
 * a folder. Every test starts from LocalSettings, which turns off proxies and shortens timeouts,
 * and changes only the field it is about. Each test checks the FetchResult fields error, status,
 * body, finalUrl and Succeeded() against what the server saw. Table tests share one server across
 * cases and run under SCOPED_TRACE, so the latest request belongs to the current case.
 */
#include "primitives/fetch/fetch.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "primitives/text/text_test_support.h"
#include "primitives/fetch/fetch_test_support.h"
#include "support/printers.h"
#include "support/raw_http_server.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"
#include "support/compression.h"
#include "support/test_ca.h"
#include "support/test_server.h"

namespace lumivex {
namespace {

using namespace std::chrono_literals;
using test::RawHttpServer;
using test::Reply;
using test::ScopedEnv;
using test::TestCertificateAuthority;
using test::TestServer;
using test::LocalSettings;
using test::T;



TEST(FetchUrl, SendsGetHttp10WithAgentAndAcceptOnTheWire) {
  RawHttpServer server;
  // The address has dot segments and a fragment: "/a/b/../c.css" must reach the server as
  // "/a/c.css", and "#top" must not be sent at all.
  const FetchResult result = FetchUrl(T(server.Url("/a/b/../c.css#top")), LocalSettings());

  EXPECT_EQ(result.error, FetchError::None);
  EXPECT_EQ(result.status, 200);
  EXPECT_EQ(result.body, Bytes("ok"));
  const std::vector<std::string> heads = server.RequestHeads();
  // ASSERT rather than EXPECT, so heads[0] is never read from an empty vector.
  ASSERT_EQ(heads.size(), 1u);
  const std::string& head = heads[0];
  EXPECT_EQ(RawHttpServer::RequestLine(head), "GET /a/c.css HTTP/1.0");
  // Host must carry the explicit port of the address, not only the IP.
  EXPECT_EQ(RawHttpServer::HeaderValue(head, "Host"), "127.0.0.1:" + std::to_string(server.Port()));
  EXPECT_EQ(RawHttpServer::HeaderValue(head, "User-Agent"), "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)");
  EXPECT_EQ(RawHttpServer::HeaderValue(head, "Accept"), "*/*");
  EXPECT_EQ(RawHttpServer::HeaderValue(head, "Connection"), "Keep-Alive");
  // Searching the whole head for "#" catches a fragment leaking into any header, not only into the
  // request line.
  EXPECT_EQ(head.find("#"), std::string::npos);
}

TEST(FetchUrl, RequestTargetIsCanonicalAndPercentEncoded) {
  struct Case {
    const char* name;
    std::string pathAndMore;
    std::string requestLine;
  };
  // Each pathAndMore is appended to the server's base address, and requestLine is exactly what
  // must arrive. Traced example: in "/a/./b/../../c/./d.png" the "." segments drop out, "b/.."
  // cancels, then "a/.." cancels, leaving "/c/d.png". Spaces and bytes at or above 0x80 become %XX
  // in the path and in the query alike, while an existing "%20" is kept as it is rather than
  // escaped again.
  const std::vector<Case> cases = {
      {"no path", "", "GET / HTTP/1.0"},
      {"dot segments", "/a/./b/../../c/./d.png", "GET /c/d.png HTTP/1.0"},
      {"fragment dropped", "/p.html?x=1#frag ment", "GET /p.html?x=1 HTTP/1.0"},
      {"space in the path", "/my file.css", "GET /my%20file.css HTTP/1.0"},
      {"UTF-8 bytes in the path", "/\xE5\x9B\xBE/\xE7\x89\x87.png", "GET /%E5%9B%BE/%E7%89%87.png HTTP/1.0"},
      {"space and high byte in the query", "/s?q=a b\xC3\xA9", "GET /s?q=a%20b%C3%A9 HTTP/1.0"},
      {"existing escapes kept", "/a%20b.css", "GET /a%20b.css HTTP/1.0"},
  };
  RawHttpServer server;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const FetchResult result = FetchUrl(T(server.Url(c.pathAndMore)), LocalSettings());
    EXPECT_EQ(result.error, FetchError::None);
    // The server is shared by all cases, so back() is this case's request; the ASSERT keeps back()
    // off an empty list.
    ASSERT_FALSE(server.RequestHeads().empty());
    EXPECT_EQ(RawHttpServer::RequestLine(server.RequestHeads().back()), c.requestLine);
  }
}

TEST(FetchUrl, ReturnsTheBodyWhateverTheStatus) {
  TestServer server;
  server.Serve("/page.html", "<html>page</html>");
  server.Serve("/missing.html", Reply{404, "<html>no such page</html>", "text/html", {}});
  server.Serve("/broken", Reply{500, "server error", "text/plain", {}});
  server.Serve("/empty", "");
  server.Serve("/no-content", Reply{204, "", "text/plain", {}});
  struct Case {
    const char* path;
    long status;
    std::string body;
    bool succeeded;
  };
  // Succeeded() follows the status: 200 passes even with an empty body, while 404, 500 and 204 do
  // not. error stays None in every case, because the transfer itself completed.
  const std::vector<Case> cases = {
      {"/page.html", 200, "<html>page</html>", true},
      {"/missing.html", 404, "<html>no such page</html>", false},
      {"/broken", 500, "server error", false},
      {"/empty", 200, "", true},  // an empty file
      {"/no-content", 204, "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const FetchResult result = FetchUrl(T(server.Url(c.path)), LocalSettings());
    EXPECT_EQ(result.error, FetchError::None);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.body, Bytes(c.body));
    EXPECT_EQ(result.Succeeded(), c.succeeded);
    // Without a redirect, finalUrl is the address that was asked for.
    EXPECT_EQ(result.finalUrl, T(server.Url(c.path)));
  }
}

TEST(FetchUrl, FollowsRedirectsToTheFinalAddress) {
  TestServer server;
  TestServer other;
  other.Serve("/final.css", "body{}", "text/css");
  // Chain: /old.css answers 301 to /moved.css on the same server, which answers 302 to the other
  // server. So this server counts two requests and the other counts one.
  server.Redirect("/old.css", "/moved.css", 301);
  server.Redirect("/moved.css", other.Url("/final.css"), 302);

  const FetchResult result = FetchUrl(T(server.Url("/old.css")), LocalSettings());

  EXPECT_EQ(result.error, FetchError::None);
  EXPECT_EQ(result.status, 200);
  EXPECT_EQ(result.body, Bytes("body{}"));
  EXPECT_EQ(result.finalUrl, T(other.Url("/final.css")));
  EXPECT_EQ(server.RequestCount(), 2u);
  ASSERT_EQ(other.RequestCount(), 1u);
  const test::RecordedRequest request = other.Requests().front();
  EXPECT_EQ(request.method, "GET");
  EXPECT_EQ(request.version, "HTTP/1.0");
  // The request that follows a redirect is formed like the first one, with GET, HTTP/1.0 and the
  // same agent header.
  EXPECT_EQ(request.Header("User-Agent"), kUserAgent);
}

TEST(FetchUrl, RedirectsThatMustNotBeFollowed) {
  TestServer server;
  server.Redirect("/loop-a", "/loop-b");
  server.Redirect("/loop-b", "/loop-a");
  server.Redirect("/to-file", "file:///etc/passwd");
  server.Redirect("/to-ftp", "ftp://127.0.0.1/x");
  server.Redirect("/to-no-host", "http://");
  // /loop-b is reached only through /loop-a, so it is not a case of its own. Every case ends as
  // Other, not BadUrl, because the first address is valid and only the redirect target is refused.
  for (const char* path : {"/loop-a", "/to-file", "/to-ftp", "/to-no-host"}) {
    SCOPED_TRACE(path);
    // Clearing the list per case makes RequestCount count only this case's requests.
    server.ClearRequests();
    const FetchResult result = FetchUrl(T(server.Url(path)), LocalSettings());
    EXPECT_EQ(result.error, FetchError::Other);
    EXPECT_FALSE(result.Succeeded());
    // The loop must be cut off: no more than 11 requests may reach the server for any one case.
    EXPECT_LE(server.RequestCount(), 11u);
  }
}

TEST(FetchUrl, AddressesWithoutHttpSchemeMakeNoRequest) {
  RawHttpServer server;
  const std::string hostAndPort = "127.0.0.1:" + std::to_string(server.Port());
  // The cases are: no text, no scheme, scheme-relative, ftp, file, http with no host, and a space
  // before the host. Each must fail as BadUrl with status 0 and no body.
  const std::vector<std::string> urls = {
      "",
      hostAndPort + "/page.html",
      "//" + hostAndPort + "/page.html",
      "ftp://" + hostAndPort + "/page.html",
      "file:///etc/hostname",
      "http://",
      "http:// " + hostAndPort + "/",
  };
  for (const std::string& url : urls) {
    SCOPED_TRACE(url);
    const FetchResult result = FetchUrl(T(url), LocalSettings());
    EXPECT_EQ(result.error, FetchError::BadUrl);
    EXPECT_EQ(result.status, 0);
    EXPECT_TRUE(result.body.empty());
  }
  // The server takes connections in order: had any of the above connected,
  // it would have been counted before this one.
  EXPECT_EQ(FetchUrl(T(server.Url("/after")), LocalSettings()).error, FetchError::None);
  // Exactly one connection, that of "/after", shows none of the bad addresses reached the server.
  EXPECT_EQ(server.ConnectionCount(), 1u);
  ASSERT_EQ(server.RequestHeads().size(), 1u);
  EXPECT_EQ(RawHttpServer::RequestLine(server.RequestHeads()[0]), "GET /after HTTP/1.0");
}

TEST(FetchUrl, SilentServerTimesOut) {
  FetchSettings settings = LocalSettings();
  // One second instead of the five in LocalSettings keeps both stalls short.
  settings.stallTimeout = 1s;
  {
    SCOPED_TRACE("raw server that never answers");
    RawHttpServer server{RawHttpServer::NeverAnswer{}};
    const FetchResult result = FetchUrl(T(server.Url("/slow")), settings);
    EXPECT_EQ(result.error, FetchError::TimedOut);
    EXPECT_EQ(result.status, 0);
    // The request head did arrive, so the timeout came from waiting for the reply, not from
    // connecting.
    EXPECT_EQ(server.RequestHeads().size(), 1u);
  }
  {
    SCOPED_TRACE("test server stall knob");
    TestServer server;
    server.Stall("/slow");
    const FetchResult result = FetchUrl(T(server.Url("/slow")), settings);
    EXPECT_EQ(result.error, FetchError::TimedOut);
    // The stalled path was asked for exactly once, so the fetch did not retry after timing out.
    EXPECT_EQ(server.RequestCount("/slow"), 1u);
  }
}

TEST(FetchUrl, CutShortBodyKeepsWhatArrived) {
  // The canned reply promises 10 body bytes but carries 3. The fetch reports Other, yet keeps the
  // status and the 3 bytes that came.
  RawHttpServer server("HTTP/1.0 200 OK\r\nContent-Length: 10\r\n\r\nabc");
  const FetchResult result = FetchUrl(T(server.Url("/cut")), LocalSettings());
  EXPECT_EQ(result.error, FetchError::Other);
  EXPECT_EQ(result.status, 200);
  EXPECT_FALSE(result.Succeeded());
  EXPECT_EQ(result.body, Bytes("abc"));
}

TEST(FetchUrl, SlowButSteadyBodyIsNotAStall) {
  TestServer server;
  // With 300 ms between bytes no gap reaches the 1 s stall limit, so the fetch completes even
  // though four bytes take longer than the limit in all.
  server.Drip("/drip", "abcd", 300ms);
  FetchSettings settings = LocalSettings();
  settings.stallTimeout = 1s;

  const FetchResult result = FetchUrl(T(server.Url("/drip")), settings);

  EXPECT_EQ(result.error, FetchError::None);
  EXPECT_EQ(result.body, Bytes("abcd"));
}

// The stall limit only catches a server that sends under 1 byte a second;
// one that drips a few bytes a second is ended by the deadline.
TEST(FetchUrl, DeadlineEndsWhatTheStallLimitLetsThrough) {
  TestServer server;
  server.Drip("/drip-2.5-per-second", std::string(20, 'd'), 400ms);  // 8 s in all
  // Gaps of 1500 ms exceed the 1 s stall limit set below.
  server.Drip("/drip-under-1-per-second", std::string(5, 'd'), 1500ms);
  server.Serve("/quick", "quick");
  struct Case {
    const char* path;
    std::chrono::milliseconds deadline;
    FetchError error;
  };
  // The under-1-per-second drip times out even with a 0 ms deadline, through its 1.5 s gaps. The
  // 2.5-per-second drip never stalls, so only its 1.5 s deadline, far short of its 8 s, ends it.
  // /quick shows the deadline alone fails nothing that finishes in time.
  const std::vector<Case> cases = {
      {"/drip-2.5-per-second", 1500ms, FetchError::TimedOut},
      {"/drip-under-1-per-second", 0ms, FetchError::TimedOut},
      {"/quick", 1500ms, FetchError::None},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    FetchSettings settings = LocalSettings();
    settings.stallTimeout = 1s;
    settings.deadline = c.deadline;
    const FetchResult result = FetchUrl(T(server.Url(c.path)), settings);
    EXPECT_EQ(result.error, c.error);
    EXPECT_EQ(result.Succeeded(), c.error == FetchError::None);
  }
}

TEST(FetchUrl, BodiesEncodedUnaskedAreDecoded) {
  std::string stylesheet;
  // Numbered rules are added until the text reaches 200 KiB. Text this repetitive compresses well,
  // so the encoded bodies sent are much smaller than what must come back.
  for (int rule = 0; stylesheet.size() < 200 * 1024; ++rule) {
    stylesheet += ".rule" + std::to_string(rule) + " { background: url(img/" + std::to_string(rule) + ".png) }\n";
  }
  TestServer server;
  server.ServeCompressed("/gzip.css", stylesheet, test::Compression::Gzip, "text/css");
  server.ServeCompressed("/zlib.css", stylesheet, test::Compression::Zlib, "text/css");
  server.ServeCompressed("/raw.css", stylesheet, test::Compression::RawDeflate, "text/css");
  // x-gzip must be decoded as gzip, a gzipped 404 body is still decoded, and "identity" passes the
  // bytes through unchanged.
  server.Serve("/x-gzip.css", Reply{200, test::Compress("a{}", test::Compression::Gzip), "text/css",
                                    {{"Content-Encoding", "x-gzip"}}});
  server.Serve("/missing.css", Reply{404, test::Compress("not here", test::Compression::Gzip), "text/plain",
                                     {{"Content-Encoding", "gzip"}}});
  server.Serve("/identity.css", Reply{200, "b{}", "text/css", {{"Content-Encoding", "identity"}}});
  struct Case {
    const char* path;
    long status;
    std::string body;
  };
  const std::vector<Case> cases = {
      {"/gzip.css", 200, stylesheet},   {"/zlib.css", 200, stylesheet}, {"/raw.css", 200, stylesheet},
      {"/x-gzip.css", 200, "a{}"},      {"/missing.css", 404, "not here"},
      {"/identity.css", 200, "b{}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const FetchResult result = FetchUrl(T(server.Url(c.path)), LocalSettings());
    EXPECT_EQ(result.error, FetchError::None);
    EXPECT_EQ(result.status, c.status);
    // EXPECT_TRUE with a size message reports only the received length on failure, not the two 200
    // KiB bodies.
    EXPECT_TRUE(result.body == Bytes(c.body)) << "got " << result.body.size() << " bytes";
  }
  // No request asked for an encoding, so each decoded body was one the server encoded unasked.
  for (const test::RecordedRequest& request : server.Requests()) {
    EXPECT_FALSE(request.HasHeader("Accept-Encoding")) << request.target;
  }
}

TEST(FetchUrl, EncodedBodiesThatDoNotDecodeFail) {
  // 64 KiB of 'z' plus "end", gzipped; its halves and its damaged copy become the bad bodies.
  const std::string gzip = test::Compress(std::string(64 * 1024, 'z') + "end", test::Compression::Gzip);
  std::string damaged = gzip;
  // XOR with 0x55 flips four bits of the middle byte, inside the compressed stream, so decoding
  // must fail.
  damaged[gzip.size() / 2] = static_cast<char>(damaged[gzip.size() / 2] ^ 0x55);
  TestServer server;
  const test::HeaderList gzipped = {{"Content-Encoding", "gzip"}};
  server.Serve("/damaged", Reply{200, damaged, "text/plain", gzipped});
  server.Serve("/cut-short", Reply{200, gzip.substr(0, gzip.size() / 2), "text/plain", gzipped});
  server.Serve("/not-compressed", Reply{200, "plain text sent as gzip", "text/plain", gzipped});
  server.Serve("/bad-deflate", Reply{200, "\x01\x02 not deflate", "text/plain", {{"Content-Encoding", "deflate"}}});
  // Each case fails as Other while status stays 200: a body labelled as encoded that does not
  // decode is an error even though the HTTP exchange succeeded.
  for (const char* path : {"/damaged", "/cut-short", "/not-compressed", "/bad-deflate"}) {
    SCOPED_TRACE(path);
    const FetchResult result = FetchUrl(T(server.Url(path)), LocalSettings());
    EXPECT_EQ(result.error, FetchError::Other);
    EXPECT_EQ(result.status, 200);
    EXPECT_FALSE(result.Succeeded());
  }
}

// The cap is on what would be saved: a small encoded body that inflates past
// it is stopped at the cap, and one whose encoded form is over the cap but
// whose content is not passes.
TEST(FetchUrl, SizeCapCountsDecodedBytes) {
  std::string incompressible(1000, '\0');
  // The byte changes with the index, so compression gains little here. The decoded size of exactly
  // 1000 is what the cap of 1000 is checked against.
  for (std::size_t i = 0; i < incompressible.size(); ++i) incompressible[i] = static_cast<char>((i * 7919) >> 3);
  TestServer server;
  // 64 MiB of zeros gzip to a small body but inflate to 64 times the 1 MiB cap.
  server.ServeCompressed("/bomb", std::string(64 << 20, '\0'), test::Compression::Gzip);
  // Decodes to exactly 1 MiB, equal to the cap, and passes, so the cap is inclusive.
  server.ServeCompressed("/exactly-the-cap", std::string(1 << 20, 'c'), test::Compression::Zlib);
  server.ServeCompressed("/incompressible", incompressible, test::Compression::Gzip);
  struct Case {
    const char* path;
    std::size_t maxBodyBytes;
    FetchError error;
  };
  const std::vector<Case> cases = {
      {"/bomb", 1 << 20, FetchError::TooLarge},
      {"/exactly-the-cap", 1 << 20, FetchError::None},
      {"/incompressible", 1000, FetchError::None},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    FetchSettings settings = LocalSettings();
    settings.maxBodyBytes = c.maxBodyBytes;
    const FetchResult result = FetchUrl(T(server.Url(c.path)), settings);
    EXPECT_EQ(result.error, c.error);
    // Even the refused bomb hands back no more than the cap.
    EXPECT_LE(result.body.size(), c.maxBodyBytes);
    if (c.error == FetchError::None) {
      // Each passing case is exactly its cap in size, so this also shows nothing was dropped.
      EXPECT_EQ(result.body.size(), c.maxBodyBytes);
    }
  }
}

TEST(FetchUrl, NothingListeningCannotConnect) {
  // A port that was just free: bound, never listened on, released.
  const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  // The zeroed address has port 0, so bind picks a free loopback port, and getsockname then reads
  // which one.
  ASSERT_EQ(::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length), 0);
  const int port = ntohs(address.sin_port);
  ::close(probe);

  // Nothing listens on that port, so the connection is refused, which must give CannotConnect
  // rather than a timeout.
  const FetchResult result =
      FetchUrl(T("http://127.0.0.1:" + std::to_string(port) + "/x.css"), LocalSettings());

  EXPECT_EQ(result.error, FetchError::CannotConnect);
  EXPECT_EQ(result.status, 0);
  EXPECT_TRUE(result.body.empty());
}

TEST(FetchUrl, BodiesOverTheLimitAreRefused) {
  TestServer server;
  server.Serve("/hundred", std::string(100, 'h'), "text/plain");
  server.Serve("/hundred-one", std::string(101, 'h'), "text/plain");
  server.EndlessBody("/endless");
  struct Case {
    const char* path;
    std::size_t maxBodyBytes;
    FetchError error;
  };
  // The pair 100 and 101 against a cap of 100 shows the cap admits a body of exactly its size and
  // refuses one byte more.
  const std::vector<Case> cases = {
      {"/hundred", 100, FetchError::None},
      {"/hundred-one", 100, FetchError::TooLarge},  // refused by its Content-Length
      {"/endless", 256 * 1024, FetchError::TooLarge},  // no length: counted as it arrives
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    FetchSettings settings = LocalSettings();
    settings.maxBodyBytes = c.maxBodyBytes;
    const FetchResult result = FetchUrl(T(server.Url(c.path)), settings);
    EXPECT_EQ(result.error, c.error);
    // A refused body is still never handed back longer than the cap.
    EXPECT_LE(result.body.size(), c.maxBodyBytes);
  }
}

TEST(FetchUrl, HttpsIsVerifiedAgainstTheTrustedAuthorities) {
  // The server's certificate comes from authority; stranger is a second authority that issued
  // nothing for this server.
  TestCertificateAuthority authority;
  TestCertificateAuthority stranger;
  TestServer server(authority);
  server.Serve("/secure.css", "a{}", "text/css");
  const std::string url = server.Url("/secure.css");
  ASSERT_EQ(url.rfind("https://", 0), 0u);

  {
    // SSL_CERT_FILE names the file of trusted roots for the fetch inside this block.
    ScopedEnv trust("SSL_CERT_FILE", authority.CaFile());
    const FetchResult result = FetchUrl(T(url), LocalSettings());
    EXPECT_EQ(result.error, FetchError::None);
    EXPECT_EQ(result.status, 200);
    EXPECT_EQ(result.body, Bytes("a{}"));
  }
  {
    ScopedEnv trust("SSL_CERT_FILE", stranger.CaFile());
    const FetchResult result = FetchUrl(T(url), LocalSettings());
    EXPECT_EQ(result.error, FetchError::Tls);
    EXPECT_TRUE(result.body.empty());
  }
  // Only the trusted fetch became a request; the refused handshake produced none.
  EXPECT_EQ(server.RequestCount(), 1u);
}

TEST(FetchUrl, FixtureFolderIsServedFileByFile) {
  test::TempDir root;
  root.Write("site/index.html", "<html>home</html>");
  root.Write("site/css/my style.css", "p{}");
  root.Write("secret.txt", "not for the web");
  TestServer server;
  // Only the site folder is served, under "/site/"; secret.txt sits beside it, outside what is
  // served.
  server.ServeFolder("/site/", root.File("site"));
  struct Case {
    const char* path;
    long status;
    std::string body;
  };
  // "/site/" must give index.html, and the encoded "%2e%2e" must not climb out to secret.txt.
  // Missing and unmapped paths both answer 404 with "not found".
  const std::vector<Case> cases = {
      {"/site/", 200, "<html>home</html>"},
      {"/site/css/my style.css", 200, "p{}"},
      {"/site/css/missing.css", 404, "not found"},
      {"/site/%2e%2e/secret.txt", 404, "not found"},
      {"/elsewhere.html", 404, "not found"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const FetchResult result = FetchUrl(T(server.Url(c.path)), LocalSettings());
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.body, Bytes(c.body));
  }
  EXPECT_EQ(server.RequestCount("/site/css/my style.css"), 1u);
  // Requests()[1] is the second case's request: its space went over the wire as %20, while
  // RequestCount matched it by the decoded path.
  EXPECT_EQ(server.Requests()[1].target, "/site/css/my%20style.css");
}

TEST(FetchUrl, NoProxyIgnoresAnEnvironmentProxy) {
  TestServer server;
  server.Serve("/direct", "direct");
  // LocalSettings sets noProxy, so a direct success here shows the proxy variable was ignored.
  ScopedEnv proxy("http_proxy", "http://127.0.0.1:9");
  const FetchResult result = FetchUrl(T(server.Url("/direct")), LocalSettings());
  EXPECT_EQ(result.error, FetchError::None);
  EXPECT_EQ(result.body, Bytes("direct"));
}

}  // namespace
}  // namespace lumivex
