/*
 * Drives FetchSession end to end against local test servers. Fetches are queued with Queue and
 * start only while WaitForNext drives the session. WaitForNext reports one finished id at a time,
 * and Take hands that id's FetchedFile over once. After that the caller owns the temporary file
 * and must commit or discard it. The tests check outcomes against FetchUrl, the total and per-host
 * limits, queue order and Prioritise, cancellation, the write limit, connection reuse and sessions
 * on several threads. They also check that body bytes stream to disk and are counted as they
 * arrive, and several check that no temporary file is left behind.
 */
#include "primitives/fetch/fetch_session.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "primitives/fetch/fetch.h"
#include "primitives/files/files.h"
#include "primitives/fetch/fetch_test_support.h"
#include "primitives/text/text_test_support.h"
#include "support/printers.h"
#include "support/raw_http_server.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"
#include "support/test_ca.h"
#include "support/test_server.h"

namespace lumivex {
namespace {

using namespace std::chrono_literals;
using test::RawHttpServer;
using test::Reply;
using test::FolderEntries;
using test::TempDir;
using test::TestServer;
using test::LocalSettings;
using test::T;

// Drives the session until nothing is left, taking every outcome as it is
// reported; `order` receives the ids in the order they were reported.
std::map<FetchId, FetchedFile> TakeAll(FetchSession& session, std::vector<FetchId>* order = nullptr) {
  std::map<FetchId, FetchedFile> outcomes;
  // Stops when WaitForNext reports nothing more; each reported id must already be Finished and is
  // taken exactly once.
  while (const std::optional<FetchId> id = session.WaitForNext()) {
    EXPECT_TRUE(session.Finished(*id));
    EXPECT_EQ(outcomes.count(*id), 0u) << "reported twice: " << *id;
    outcomes[*id] = session.Take(*id);
    if (order) order->push_back(*id);
  }
  return outcomes;
}

// Reads the whole temporary file back into a string.
std::string Contents(const FetchedFile& file) { return test::ReadFileContents(file.temporaryPath.str()); }

// What a session hands over must equal what FetchUrl returns for the same
// address: the same status, final address, error and success, and for a
// success the same bytes, in a file.
TEST(FetchSession, OutcomesMatchFetchUrl) {
  test::TestCertificateAuthority authority;
  // Points the TLS library at the test authority's certificate so that the secure server can be
  // verified.
  test::ScopedEnv trust("SSL_CERT_FILE", authority.CaFile());
  test::ScopedEnv proxy("http_proxy", "http://127.0.0.1:9");  // never used: noProxy
  TestServer server;
  TestServer secure(authority);
  // Promises ten bytes and sends three, so the body is cut short.
  RawHttpServer cutShort("HTTP/1.0 200 OK\r\nContent-Length: 10\r\n\r\nabc");
  server.Serve("/page.html", "<html>page</html>");
  server.Serve("/missing.html", Reply{404, "no such page", "text/html", {}});
  server.Redirect("/moved.html", "/page.html");
  server.Redirect("/loop", "/loop");
  server.Serve("/my \xE5\x9B\xBE.css", "p{}", "text/css");  // asked for percent-encoded
  server.ServeCompressed("/style.css", std::string(50000, 's'), test::Compression::Gzip, "text/css");
  server.Serve("/no-content", Reply{204, "", "text/plain", {}});
  server.Serve("/empty", "");
  // 3 MiB fits under the 4 MiB maxBodyBytes set below; the endless body does not.
  server.LongBody("/long.bin", 3 << 20);
  server.EndlessBody("/endless");
  secure.Serve("/secure.css", "a{}", "text/css");
  const std::vector<std::string> urls = {
      server.Url("/page.html"),   server.Url("/missing.html"), server.Url("/moved.html"),
      server.Url("/style.css"),   server.Url("/no-content"),   server.Url("/empty"),
      server.Url("/long.bin"),    server.Url("/endless"),      secure.Url("/secure.css"),
      cutShort.Url("/cut"),       "ftp://127.0.0.1/file.txt",  "no scheme at all",
      server.Url("/loop"),        server.Url("/my \xE5\x9B\xBE.css#top"),
  };
  FetchSettings settings = LocalSettings();
  settings.maxBodyBytes = 4 << 20;

  TempDir dir;
  FetchSession session;
  std::map<FetchId, std::string> urlOf;
  // Each id is mapped back to its URL so its outcome can be compared with a direct fetch.
  for (const std::string& url : urls) urlOf[session.Queue(T(url), T(dir.path()), settings)] = url;
  const std::map<FetchId, FetchedFile> outcomes = TakeAll(session);

  ASSERT_EQ(outcomes.size(), urls.size());
  for (const auto& [id, file] : outcomes) {
    SCOPED_TRACE(urlOf[id]);
    // FetchUrl runs again after the session, with the same settings, as the reference.
    const FetchResult expected = FetchUrl(T(urlOf[id]), settings);
    EXPECT_EQ(file.status, expected.status);
    EXPECT_EQ(file.finalUrl, expected.finalUrl);
    EXPECT_EQ(file.contentType, expected.contentType);
    EXPECT_EQ(file.error, expected.error);
    EXPECT_EQ(file.Succeeded(), expected.Succeeded());
    if (expected.Succeeded()) {
      EXPECT_EQ(file.size, expected.body.size());
      EXPECT_TRUE(Contents(file) == expected.body.data());
    } else {
      // A failure leaves no file and reports zero bytes.
      EXPECT_TRUE(file.temporaryPath.empty());
      EXPECT_EQ(file.size, 0u);
    }
  }
  // Only the files of the successes are left, and those are the caller's.
  std::size_t successes = 0;
  for (const auto& [id, file] : outcomes) {
    if (file.Succeeded()) {
      ++successes;
      DiscardTemporaryFile(file.temporaryPath);
    }
  }
  EXPECT_EQ(successes, 7u);  // the empty 200 among them
  // Once the successes are discarded the folder is empty, so no failure left a file behind.
  EXPECT_TRUE(FolderEntries(dir.path()).empty());
}

// The Content-Type of the answer that gave the body, as the server wrote it:
// a redirect's own type never stands in for it.
TEST(FetchSession, BothCarryTheContentTypeOfTheFinalAnswer) {
  TestServer server;
  RawHttpServer untyped("HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\nok");
  // The quotes and the case of the type are kept as sent: contentType is the header value as the
  // server wrote it.
  server.Serve("/page.html", "<p>", "text/html; charset=\"GBK\"");
  server.Serve("/style.css", "p{}", "TEXT/CSS");
  // The 302 carries its own type, but the answer that gives the body is /style.css, so TEXT/CSS is
  // expected.
  server.Serve("/typed-redirect", Reply{302, "", "text/plain; charset=latin1", {{"Location", "/style.css"}}});
  // Redirected to a server that sends no Content-Type, so the result is empty rather than the
  // 301's text/plain.
  server.Serve("/to-untyped", Reply{301, "", "text/plain", {{"Location", untyped.Url("/x")}}});
  // A 404 is the final answer, so its own type counts.
  server.Serve("/missing", Reply{404, "gone", "text/plain; charset=utf-8", {}});
  struct Case {
    std::string url;
    const char* contentType;
  };
  const std::vector<Case> cases = {
      {server.Url("/page.html"), "text/html; charset=\"GBK\""},
      {server.Url("/typed-redirect"), "TEXT/CSS"},
      {server.Url("/to-untyped"), ""},
      {server.Url("/missing"), "text/plain; charset=utf-8"},
      {untyped.Url("/direct"), ""},
  };
  TempDir dir;
  FetchSession session;
  std::map<FetchId, const Case*> caseOf;
  for (const Case& c : cases) caseOf[session.Queue(T(c.url), T(dir.path()), LocalSettings())] = &c;
  for (auto& [id, file] : TakeAll(session)) {
    const Case& c = *caseOf.at(id);
    SCOPED_TRACE(c.url);
    EXPECT_EQ(file.contentType, T(c.contentType));
    EXPECT_EQ(FetchUrl(T(c.url), LocalSettings()).contentType, T(c.contentType));
    DiscardTemporaryFile(file.temporaryPath);
  }
}

// A page naming more hosts than one libcurl share serves: the session moves
// on to fresh shares and closes full ones, and fetches from a real server
// keep succeeding among them. Port 1 of 127.1.x.y refuses at once.
TEST(FetchSession, ManyDistinctHostsAcrossSeveralShares) {
  TestServer server;
  server.Serve("/page.html", "<p>");
  TempDir dir;
  FetchSession session;
  std::map<FetchId, bool> isReal;
  for (int n = 0; n < 640; ++n) {
    const bool real = n % 64 == 0;
    const std::string url = real ? server.Url("/page.html")
                                 : "http://127.1." + std::to_string(n / 250) + "." + std::to_string(n % 250 + 1) + ":1/";
    isReal[session.Queue(T(url), T(dir.path()), LocalSettings())] = real;
  }
  std::size_t realOnes = 0;
  for (auto& [id, file] : TakeAll(session)) {
    SCOPED_TRACE(id);
    if (isReal.at(id)) {
      ++realOnes;
      EXPECT_TRUE(file.Succeeded());
      // The real page still arrives whole among hundreds of refused ones.
      EXPECT_EQ(Contents(file), "<p>");
      DiscardTemporaryFile(file.temporaryPath);
    } else {
      EXPECT_EQ(file.error, FetchError::CannotConnect);
    }
  }
  EXPECT_EQ(realOnes, 10u);
}

TEST(FetchSession, LimitsHoldInAllAndPerHost) {
  struct Case {
    const char* name;
    FetchLimits limits;
    int hosts;
    int fetchesPerHost;
    std::size_t peakInAll;
    std::size_t peakPerHost;
  };
  // With 3 hosts capped at 2 each, the total of 4 binds first. With 2 hosts at 3 each the peak is
  // 6, under 8. A total of 1 leaves one request at a time.
  const std::vector<Case> cases = {
      {"total binds", {4, 2}, 3, 6, 4, 2},
      {"per host binds", {8, 3}, 2, 8, 6, 3},
      {"one at a time", {1, 6}, 2, 3, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::atomic<int> inAll{0};
    std::atomic<int> peakInAll{0};
    std::vector<std::unique_ptr<TestServer>> servers;
    for (int host = 0; host < c.hosts; ++host) {
      servers.push_back(std::make_unique<TestServer>());
      // The handler serves every host and counts requests in progress across all of them in shared
      // atomics.
      servers.back()->Respond("/slow", [&](const test::RecordedRequest&) {
        const int now = ++inAll;
        int peak = peakInAll.load();
        // Raises the peak to now unless another request has already raised it at least as high;
        // compare_exchange_weak reloads peak when it fails.
        while (now > peak && !peakInAll.compare_exchange_weak(peak, now)) {
        }
        // Holding each request 150 ms keeps requests overlapping, so the limits are reached and
        // not merely respected.
        std::this_thread::sleep_for(150ms);
        --inAll;
        return Reply{200, "slow", "text/plain", {}};
      });
    }
    TempDir dir;
    {
      FetchSession session(c.limits);
      for (int i = 0; i < c.fetchesPerHost; ++i) {
        for (const auto& server : servers) {
          session.Queue(T(server->Url("/slow?n=" + std::to_string(i))), T(dir.path()), LocalSettings());
        }
      }
      for (const auto& [id, file] : TakeAll(session)) {
        EXPECT_TRUE(file.Succeeded());
        DiscardTemporaryFile(file.temporaryPath);
      }
    }
    EXPECT_EQ(static_cast<std::size_t>(peakInAll.load()), c.peakInAll);
    std::size_t busiestHost = 0;
    for (const auto& server : servers) {
      EXPECT_EQ(server->RequestCount(), static_cast<std::size_t>(c.fetchesPerHost));
      // No host exceeds its limit, and the busiest host reaches it exactly.
      EXPECT_LE(server->PeakConcurrentRequests(), c.peakPerHost);
      busiestHost = std::max(busiestHost, server->PeakConcurrentRequests());
    }
    EXPECT_EQ(busiestHost, c.peakPerHost);
  }
}

// One at a time, requests reach the server in queue order; Prioritise moves
// a fetch that has not started yet to the front.
TEST(FetchSession, QueueOrderAndPrioritise) {
  struct Case {
    const char* name;
    std::vector<int> prioritised;  // indexes into the queued fetches, in call order
    std::vector<std::string> arrivals;
  };
  const std::vector<Case> cases = {
      {"queue order", {}, {"/0", "/1", "/2", "/3", "/4"}},
      {"one to the front", {3}, {"/3", "/0", "/1", "/2", "/4"}},
      {"the later call goes first", {3, 1}, {"/1", "/3", "/0", "/2", "/4"}},
      {"the front one again", {0}, {"/0", "/1", "/2", "/3", "/4"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestServer server;
    for (int i = 0; i < 5; ++i) server.Serve("/" + std::to_string(i), "body " + std::to_string(i));
    TempDir dir;
    // One fetch at a time, so arrivals at the server follow the order of service.
    FetchSession session(FetchLimits{1, 1});
    std::vector<FetchId> ids;
    for (int i = 0; i < 5; ++i) {
      ids.push_back(session.Queue(T(server.Url("/" + std::to_string(i))), T(dir.path()), LocalSettings()));
    }
    // Each call moves its fetch to the front, so the last call goes first: {3, 1} gives /1, /3,
    // /0, /2, /4.
    for (const int index : c.prioritised) session.Prioritise(ids[index]);
    session.Prioritise(FetchId{999});  // unknown: nothing happens

    std::vector<FetchId> reported;
    for (const auto& [id, file] : TakeAll(session, &reported)) DiscardTemporaryFile(file.temporaryPath);

    std::vector<std::string> arrivals;
    for (const test::RecordedRequest& request : server.Requests()) arrivals.push_back(request.target);
    EXPECT_EQ(arrivals, c.arrivals);
    std::vector<std::string> reportedPaths;
    for (const FetchId id : reported) {
      // Turns each reported id back into the path it was queued for, so reports are checked to
      // follow the same order as requests.
      reportedPaths.push_back("/" + std::to_string(std::find(ids.begin(), ids.end(), id) - ids.begin()));
    }
    EXPECT_EQ(reportedPaths, c.arrivals);
  }
}

TEST(FetchSession, CancelEndsWaitingAndRunningFetches) {
  TestServer server;
  server.Delay("/ticker", "tick", 300ms);
  server.Drip("/drip", std::string(400, 'd'), 50ms);  // 20 s in all
  server.Serve("/waiting", "never asked for");
  TempDir dir;
  // Two at once, so the ticker and the drip both start.
  FetchSession session(FetchLimits{2, 2});
  const FetchId ticker = session.Queue(T(server.Url("/ticker")), T(dir.path()), LocalSettings());
  const FetchId drip = session.Queue(T(server.Url("/drip")), T(dir.path()), LocalSettings());
  // The ticker answers after 300 ms while the drip needs far longer, so the ticker is reported
  // first.
  ASSERT_EQ(session.WaitForNext(), ticker);
  FetchedFile tick = session.Take(ticker);
  ASSERT_TRUE(tick.Succeeded());
  DiscardTemporaryFile(tick.temporaryPath);
  // Fetches start only while the session is driven: this one waits.
  const FetchId waiting = session.Queue(T(server.Url("/waiting")), T(dir.path()), LocalSettings());
  // The drip is in flight and has written part of its body.
  const std::vector<std::string> inFlight = FolderEntries(dir.path());
  // The only file in the folder is the drip's, already partly written.
  ASSERT_EQ(inFlight.size(), 1u);
  EXPECT_GT(std::filesystem::file_size(dir.File(inFlight[0])), 0u);
  EXPECT_FALSE(session.Finished(drip));

  session.Cancel(waiting);
  session.Cancel(drip);
  session.Cancel(drip);  // again: nothing more happens
  // Cancel finishes a fetch at once, whether it is waiting or running, and removes its partial
  // file.
  EXPECT_TRUE(session.Finished(waiting));
  EXPECT_TRUE(session.Finished(drip));
  EXPECT_TRUE(FolderEntries(dir.path()).empty());

  std::vector<FetchId> reported;
  const std::map<FetchId, FetchedFile> outcomes = TakeAll(session, &reported);
  // Both are reported as cancelled, in the order Cancel was called on them.
  EXPECT_EQ(reported, (std::vector<FetchId>{waiting, drip}));
  for (const FetchId id : {waiting, drip}) {
    SCOPED_TRACE(id);
    EXPECT_EQ(outcomes.at(id).error, FetchError::Cancelled);
    EXPECT_FALSE(outcomes.at(id).Succeeded());
  }
  // The waiting fetch never reached the server.
  EXPECT_EQ(server.RequestCount("/waiting"), 0u);
}

TEST(FetchSession, NoFileOutlivesAFailureOrTheSession) {
  TestServer server;
  server.Serve("/ok", "ok");
  server.Serve("/missing", Reply{404, "missing", "text/plain", {}});
  server.EndlessBody("/endless");
  server.Stall("/stall");
  server.Serve("/corrupt", Reply{200, "not gzip", "text/plain", {{"Content-Encoding", "gzip"}}});
  TempDir dir;
  FetchSettings settings = LocalSettings();
  // 64 KiB stops the endless body with TooLarge, and 500 ms times out the stalled one.
  settings.maxBodyBytes = 64 * 1024;
  settings.deadline = 500ms;
  {
    SCOPED_TRACE("failures");
    FetchSession session;
    std::map<FetchId, FetchError> expected;
    // A 404 is no error, yet its body is not kept: no file is left, as checked below.
    expected[session.Queue(T(server.Url("/missing")), T(dir.path()), settings)] = FetchError::None;
    expected[session.Queue(T(server.Url("/endless")), T(dir.path()), settings)] = FetchError::TooLarge;
    expected[session.Queue(T(server.Url("/stall")), T(dir.path()), settings)] = FetchError::TimedOut;
    // A body marked gzip that is not gzip fails with Other.
    expected[session.Queue(T(server.Url("/corrupt")), T(dir.path()), settings)] = FetchError::Other;
    expected[session.Queue("file:///etc/hostname", T(dir.path()), settings)] = FetchError::BadUrl;
    // A destination folder that does not exist cannot take the temporary file.
    expected[session.Queue(T(server.Url("/ok")), T(dir.File("no-such-folder")), settings)] =
        FetchError::CannotWrite;
    for (const auto& [id, file] : TakeAll(session)) {
      EXPECT_EQ(file.error, expected.at(id));
      EXPECT_TRUE(file.temporaryPath.empty());
    }
    EXPECT_TRUE(FolderEntries(dir.path()).empty());
  }
  {
    SCOPED_TRACE("a session ended with fetches finished, running and waiting");
    // Two at once: the first /ok finishes, /endless keeps running and the second /ok waits.
    FetchSession session(FetchLimits{2, 2});
    const FetchId finished = session.Queue(T(server.Url("/ok")), T(dir.path()), LocalSettings());
    session.Queue(T(server.Url("/endless")), T(dir.path()), LocalSettings());
    session.Queue(T(server.Url("/ok")), T(dir.path()), LocalSettings());
    ASSERT_EQ(session.WaitForNext(), finished);
    // The finished fetch was never taken, so its file is still on disk.
    EXPECT_FALSE(FolderEntries(dir.path()).empty());
  }
  // Destroying the session removed every file it still held, including the finished one that was
  // never taken.
  EXPECT_TRUE(FolderEntries(dir.path()).empty());
}

// Every byte written to the temporary files counts, whatever becomes of its
// file: refused bodies and a body that does not fit use up the limit too, and
// once a write has not fitted nothing more is asked for.
TEST(FetchSession, WrittenBytesStayWithinTheLimit) {
  TestServer server;
  server.Serve("/small", "0123456789");
  server.Serve("/missing", Reply{404, std::string(300, 'm'), "text/plain", {}});
  server.ServeCompressed("/bomb", std::string(1 << 20, 'b'), test::Compression::Gzip, "text/plain");
  TempDir dir;
  // One at a time, so the written bytes add up in queue order.
  FetchSession session(FetchLimits{1, 1});
  // The limit covers all temporary files of this session together.
  session.LimitWrittenBytes(1000);
  const FetchId small = session.Queue(T(server.Url("/small")), T(dir.path()), LocalSettings());
  const FetchId missing = session.Queue(T(server.Url("/missing")), T(dir.path()), LocalSettings());
  const FetchId fits = session.Queue(T(server.Url("/small")), T(dir.path()), LocalSettings());
  const FetchId bomb = session.Queue(T(server.Url("/bomb")), T(dir.path()), LocalSettings());
  const FetchId after = session.Queue(T(server.Url("/small")), T(dir.path()), LocalSettings());

  std::map<FetchId, FetchedFile> outcomes = TakeAll(session);

  EXPECT_TRUE(outcomes.at(small).Succeeded());
  EXPECT_EQ(outcomes.at(missing).status, 404);
  EXPECT_TRUE(outcomes.at(fits).Succeeded()) << "10 + 300 + 10 bytes fit";
  // The gzip body expands to 1 MiB, far past the 680 bytes left after 320, so it fails.
  EXPECT_EQ(outcomes.at(bomb).error, FetchError::TooLarge);
  EXPECT_EQ(outcomes.at(after).error, FetchError::TooLarge);
  EXPECT_TRUE(session.WriteLimitReached());
  EXPECT_EQ(server.RequestCount("/small"), 2u) << "nothing is asked for past the limit";
  DiscardTemporaryFile(outcomes.at(small).temporaryPath);
  DiscardTemporaryFile(outcomes.at(fits).temporaryPath);
  EXPECT_TRUE(FolderEntries(dir.path()).empty());
}

TEST(FetchSession, TakeHandsOverOnceAndOnlyWhenFinished) {
  TestServer server;
  server.Serve("/ok", "ok");
  TempDir dir;
  FetchSession session;
  EXPECT_EQ(session.WaitForNext(), std::nullopt);  // nothing queued
  const FetchId id = session.Queue(T(server.Url("/ok")), T(dir.path()), LocalSettings());
  // Queued but not yet driven, so the fetch has not run.
  EXPECT_FALSE(session.Finished(id));
  EXPECT_EQ(session.Take(id).error, FetchError::Other);  // not finished: nothing to take

  ASSERT_EQ(session.WaitForNext(), id);
  const FetchedFile file = session.Take(id);
  EXPECT_TRUE(file.Succeeded());
  EXPECT_EQ(Contents(file), "ok");
  // Commit moves the temporary file to its final name, which is why ok.html is the only entry
  // left.
  EXPECT_TRUE(CommitTemporaryFile(file.temporaryPath, T(dir.File("ok.html"))));
  EXPECT_EQ(session.Take(id).error, FetchError::Other);  // already taken
  // Once taken, the id is unknown: Finished is false and WaitForNext has nothing more to report.
  EXPECT_FALSE(session.Finished(id));
  EXPECT_EQ(session.WaitForNext(), std::nullopt);
  EXPECT_EQ(FolderEntries(dir.path()), std::vector<std::string>{"ok.html"});
}

TEST(FetchSession, ReusesConnectionsToAHost) {
  test::TestCertificateAuthority authority;
  test::ScopedEnv trust("SSL_CERT_FILE", authority.CaFile());
  TestServer plain;
  TestServer secure(authority);
  for (TestServer* server : {&plain, &secure}) {
    SCOPED_TRACE(server->BaseUrl());
    server->Serve("/item", "item");
    TempDir dir;
    {
      // One at a time, ten requests in a row to one host.
      FetchSession session(FetchLimits{1, 1});
      for (int i = 0; i < 10; ++i) session.Queue(T(server->Url("/item")), T(dir.path()), LocalSettings());
      for (const auto& [id, file] : TakeAll(session)) {
        EXPECT_TRUE(file.Succeeded());
        DiscardTemporaryFile(file.temporaryPath);
      }
    }
    std::set<int> connections;
    // The client port tells connections apart; two ports for ten requests means requests reused a
    // connection.
    for (const test::RecordedRequest& request : server->Requests()) connections.insert(request.clientPort);
    EXPECT_EQ(server->RequestCount(), 10u);
    // The test server closes a connection after five requests.
    EXPECT_EQ(connections.size(), 2u);
  }
}

// Each thread drives a session of its own, as several runs at once would.
TEST(FetchSession, SessionsOnSeveralThreadsAtOnce) {
  TestServer server;
  constexpr int kThreads = 4;
  constexpr int kFetches = 24;
  for (int i = 0; i < kFetches; ++i) {
    // Sizes differ per fetch: fetch 5 is "body 5" followed by 500 x characters.
    const std::string body = "body " + std::to_string(i) + std::string(static_cast<std::size_t>(i) * 100, 'x');
    // Every third body is served gzip-compressed, so decoding runs alongside plain bodies.
    if (i % 3 == 0) {
      server.ServeCompressed("/" + std::to_string(i), body, test::Compression::Gzip);
    } else {
      server.Serve("/" + std::to_string(i), body);
    }
  }
  std::vector<std::vector<std::string>> bodies(kThreads);
  std::vector<std::thread> threads;
  std::vector<std::unique_ptr<TempDir>> dirs;
  for (int t = 0; t < kThreads; ++t) dirs.push_back(std::make_unique<TempDir>());
  for (int t = 0; t < kThreads; ++t) {
    // t is copied so each thread keeps its own index into dirs and bodies.
    threads.emplace_back([&, t] {
      // Three at once in all and two per host within each session; the sessions share nothing but
      // the server.
      FetchSession session(FetchLimits{3, 2});
      std::map<FetchId, int> index;
      for (int i = 0; i < kFetches; ++i) {
        index[session.Queue(T(server.Url("/" + std::to_string(i))), T(dirs[t]->path()), LocalSettings())] = i;
      }
      // Sized before the loop because outcomes arrive in any order and are stored by index.
      bodies[t].resize(kFetches);
      while (const std::optional<FetchId> id = session.WaitForNext()) {
        const FetchedFile file = session.Take(*id);
        bodies[t][index[*id]] = Contents(file);
        DiscardTemporaryFile(file.temporaryPath);
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) {
    for (int i = 0; i < kFetches; ++i) {
      EXPECT_EQ(bodies[t][i], "body " + std::to_string(i) + std::string(static_cast<std::size_t>(i) * 100, 'x'))
          << "thread " << t << ", fetch " << i;
    }
    EXPECT_TRUE(FolderEntries(dirs[t]->path()).empty());
  }
  // 4 threads × 24 fetches = 96 requests.
  EXPECT_EQ(server.RequestCount(), static_cast<std::size_t>(kThreads * kFetches));
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// Set when built with AddressSanitizer or ThreadSanitizer.
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

// Peak resident set size of this process so far, as getrusage reports it; on Linux ru_maxrss is in
// KiB.
long PeakResidentKiB() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// A body far larger than any buffer goes to disk piece by piece: the
// process's peak memory barely moves while it arrives.
TEST(FetchSession, LargeBodiesStreamToDisk) {
  if (kSanitized) GTEST_SKIP() << "sanitizer allocators keep freed memory";
  // 64 MiB, four times the 16 MiB by which the peak may grow.
  constexpr std::size_t kBodyBytes = std::size_t{64} << 20;
  TestServer server;
  server.LongBody("/huge.bin", kBodyBytes);  // made block by block: the server holds none of it
  TempDir dir;
  // ru_maxrss only ever rises, so the difference is how far the fetch pushed it.
  const long before = PeakResidentKiB();
  {
    FetchSession session;
    session.Queue(T(server.Url("/huge.bin")), T(dir.path()), LocalSettings());
    for (const auto& [id, file] : TakeAll(session)) {
      EXPECT_TRUE(file.Succeeded());
      EXPECT_EQ(file.size, kBodyBytes);
      EXPECT_EQ(std::filesystem::file_size(file.temporaryPath.str()), kBodyBytes);
      DiscardTemporaryFile(file.temporaryPath);
    }
  }
  const long grownKiB = PeakResidentKiB() - before;
  EXPECT_LT(grownKiB, 16 * 1024) << "peak memory grew with the body";
  // The measured growth is recorded with the test result.
  RecordProperty("peakGrowthKiB", static_cast<int>(grownKiB));
}

// The session counts body bytes as they arrive and tells its listener, from
// within WaitForNext, while a slow body is still coming.
TEST(FetchSession, CountsBodyBytesAsTheyArrive) {
  TestServer server;
  server.Serve("/quick", "0123456789");
  // 30 bytes, one every 20 ms, so the count is seen rising in small steps.
  server.Drip("/slow", std::string(30, 's'), 20ms);
  TempDir dir;
  FetchSession session;
  std::vector<std::uint64_t> told;
  // Each call records the running total at that moment.
  session.SetProgressListener([&] { told.push_back(session.BytesReceived()); });
  session.Queue(T(server.Url("/quick")), T(dir.path()), LocalSettings());
  session.Queue(T(server.Url("/slow")), T(dir.path()), LocalSettings());

  for (const auto& [id, file] : TakeAll(session)) DiscardTemporaryFile(file.temporaryPath);

  // 10 bytes of /quick plus 30 of /slow.
  EXPECT_EQ(session.BytesReceived(), 40u);
  ASSERT_FALSE(told.empty());
  EXPECT_TRUE(std::is_sorted(told.begin(), told.end()));
  EXPECT_EQ(std::adjacent_find(told.begin(), told.end()), told.end()) << "told only when the count grew";
  EXPECT_EQ(told.back(), 40u);
  // At least 10 readings fall strictly between 10 and 40, so counts were reported while the body
  // was still arriving.
  EXPECT_GE(std::count_if(told.begin(), told.end(), [](std::uint64_t n) { return n > 10 && n < 40; }), 10)
      << "the dripping body is seen byte by byte";
}

}  // namespace
}  // namespace lumivex
