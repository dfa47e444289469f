// What a session's observer is told: each transfer's own exchanges, in
// order, the bytes as they went over the wire, however many run at once.
#include "primitives/fetch/exchange_observer.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "primitives/fetch/fetch_session.h"
#include "primitives/fetch/fetch_test_support.h"
#include "primitives/files/files.h"
#include "support/temp_dir.h"
#include "support/test_server.h"

namespace lumivex {
namespace {

using test::T;

// One request and its answer as the observer heard them; header and body grow by appending, since
// their bytes may arrive over several calls.
struct SeenExchange {
  std::string target;
  std::string ip;
  std::string request;
  std::string header;
  std::string body;
};

// Everything one transfer's log was told, in the order it was told.
struct SeenTransfer {
  std::string url;
  std::vector<SeenExchange> exchanges;
  std::vector<std::string> ends;  // each Ended's failure; exactly one is right
};

class RecordingObserver : public ExchangeObserver {
 public:
  std::unique_ptr<ExchangeLog> TransferStarting(std::string_view url) override {
    // Transfers can start while others run, so the list is guarded; each Log writes only into its
    // own record and takes no lock.
    std::lock_guard lock(mutex_);
    // Each record sits behind a unique_ptr so the reference its Log keeps stays valid when
    // transfers_ reallocates.
    transfers_.push_back(std::make_unique<SeenTransfer>());
    transfers_.back()->url = url;
    return std::make_unique<Log>(*transfers_.back());
  }
  // Read only after the session has stopped driving transfers, so it takes no lock; a URL started
  // twice keeps its last record.
  std::map<std::string, const SeenTransfer*> ByUrl() const {
    std::map<std::string, const SeenTransfer*> byUrl;
    for (const auto& transfer : transfers_) byUrl[transfer->url] = transfer.get();
    return byUrl;
  }

 private:
  class Log : public ExchangeLog {
   public:
    explicit Log(SeenTransfer& seen) : seen_(seen) {}
    void RequestSent(std::string_view target, std::string_view ip, std::string_view request) override {
      seen_.exchanges.push_back({std::string(target), std::string(ip), std::string(request), "", ""});
    }
    // ASSERT in a void method returns from it on failure, so header bytes with no RequestSent
    // before them, or after body bytes, are reported and dropped.
    void ResponseHeaderReceived(std::string_view bytes) override {
      ASSERT_FALSE(seen_.exchanges.empty());
      ASSERT_TRUE(seen_.exchanges.back().body.empty()) << "header bytes after body bytes";
      seen_.exchanges.back().header.append(bytes);
    }
    void ResponseBodyReceived(std::string_view bytes) override {
      ASSERT_FALSE(seen_.exchanges.empty());
      seen_.exchanges.back().body.append(bytes);
    }
    // Each end is recorded rather than a flag, so a transfer told twice shows up as two entries.
    void Ended(std::string_view failure) override { seen_.ends.emplace_back(failure); }

   private:
    SeenTransfer& seen_;
  };

  std::mutex mutex_;
  std::vector<std::unique_ptr<SeenTransfer>> transfers_;
};

TEST(ExchangeObserverTest, EachTransferHearsItsOwnExchangesInOrder) {
  test::TestServer server;
  // Each file holds one letter repeated 1000 + 997·i times, e.g. file 23 holds 23931 'x' bytes, so
  // a body delivered to the wrong transfer shows.
  constexpr int kFiles = 24;
  for (int i = 0; i < kFiles; ++i) {
    server.Serve("/f" + std::to_string(i), std::string(1000 + i * 997, static_cast<char>('a' + i % 26)), "text/plain");
  }
  server.Redirect("/hop", "/f3");
  server.Serve("/missing", test::Reply{404, "no such file", "text/plain"});
  server.Stall("/stalled");
  test::TempDir folder;
  RecordingObserver observer;
  // Eight at once in all and six per host, so the local fetches overlap.
  FetchSession session(FetchLimits{8, 6});
  session.SetExchangeObserver(&observer);
  const FetchSettings settings = test::LocalSettings();
  for (int i = 0; i < kFiles; ++i) session.Queue(T(server.Url("/f" + std::to_string(i))), T(folder.path()), settings);
  session.Queue(T(server.Url("/hop")), T(folder.path()), settings);
  session.Queue(T(server.Url("/missing")), T(folder.path()), settings);
  // The stalled request never answers; its id is kept to cancel it at the end.
  const FetchId stalled = session.Queue(T(server.Url("/stalled")), T(folder.path()), settings);
  // Every queued fetch but the stalled one finishes: the 24 files, the redirect and the 404.
  int left = kFiles + 2;
  while (left > 0) {
    const std::optional<FetchId> id = session.WaitForNext();
    ASSERT_TRUE(id.has_value());
    // Only the observer's record matters here, so each temporary file is discarded as soon as it
    // is taken.
    DiscardTemporaryFile(session.Take(*id).temporaryPath);
    --left;
  }
  // Driven on until the stalled request is out, then cut off by its owner.
  session.SetInterruption([&server] { return server.RequestCount("/stalled") > 0; });
  // WaitForNext gives up and returns empty once the interruption reports that the stalled request
  // has reached the server, leaving that transfer in flight.
  EXPECT_FALSE(session.WaitForNext().has_value());
  session.Cancel(stalled);
  session.Take(stalled);

  const auto byUrl = observer.ByUrl();
  for (int i = 0; i < kFiles; ++i) {
    const std::string url = server.Url("/f" + std::to_string(i));
    SCOPED_TRACE(url);
    ASSERT_TRUE(byUrl.contains(url));
    const SeenTransfer& seen = *byUrl.at(url);
    ASSERT_EQ(seen.exchanges.size(), 1u);
    EXPECT_EQ(seen.exchanges[0].target, url);
    EXPECT_EQ(seen.exchanges[0].ip, "127.0.0.1");
    // The request is recorded as raw text: its first line and the blank line that ends the header.
    EXPECT_TRUE(seen.exchanges[0].request.starts_with("GET /f" + std::to_string(i) + " HTTP/1.0\r\n"));
    EXPECT_TRUE(seen.exchanges[0].request.ends_with("\r\n\r\n"));
    EXPECT_TRUE(seen.exchanges[0].header.starts_with("HTTP/1.1 200 OK\r\n")) << seen.exchanges[0].header;
    EXPECT_TRUE(seen.exchanges[0].header.ends_with("\r\n\r\n"));
    EXPECT_EQ(seen.exchanges[0].body, std::string(1000 + i * 997, static_cast<char>('a' + i % 26)));
    // A success ends once, with an empty failure.
    EXPECT_EQ(seen.ends, std::vector<std::string>{""});
  }
  const SeenTransfer& hop = *byUrl.at(server.Url("/hop"));
  ASSERT_EQ(hop.exchanges.size(), 2u) << "a redirect is an exchange of its own";
  EXPECT_EQ(hop.exchanges[0].target, server.Url("/hop"));
  EXPECT_TRUE(hop.exchanges[0].header.starts_with("HTTP/1.1 302 ")) << hop.exchanges[0].header;
  EXPECT_EQ(hop.exchanges[1].target, server.Url("/f3"));
  EXPECT_TRUE(hop.exchanges[1].request.starts_with("GET /f3 HTTP/1.0\r\n"));
  EXPECT_EQ(hop.exchanges[1].body.size(), 1000u + 3 * 997);
  const SeenTransfer& missing = *byUrl.at(server.Url("/missing"));
  ASSERT_EQ(missing.exchanges.size(), 1u);
  EXPECT_TRUE(missing.exchanges[0].header.starts_with("HTTP/1.1 404 "));
  EXPECT_EQ(missing.exchanges[0].body, "no such file");
  EXPECT_EQ(missing.ends, std::vector<std::string>{""}) << "an error status is a whole answer";
  const SeenTransfer& cut = *byUrl.at(server.Url("/stalled"));
  ASSERT_EQ(cut.exchanges.size(), 1u);
  // Cut off before any answer, the stalled transfer has its request but no header bytes.
  EXPECT_EQ(cut.exchanges[0].header, "");
  EXPECT_EQ(cut.ends, std::vector<std::string>{"cancelled"});
}

}  // namespace
}  // namespace lumivex
