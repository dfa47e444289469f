// The fetches of a batch's pages through one SharedFiles: each run has its
// own fetch session, and an address is fetched by the first run that starts
// it and taken from the batch by the others.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "grab/download/resource_fetches.h"
#include "grab/names/address_key.h"
#include "grab/run/shared_files.h"
#include "primitives/files/files.h"
#include "support/temp_dir.h"
#include "support/test_server.h"

namespace lumivex {
namespace {

using namespace std::chrono_literals;
using test::Reply;
using test::TempDir;
using test::TestServer;

FetchSettings LocalSettings() {
  FetchSettings settings;
  settings.noProxy = true;
  settings.connectTimeout = std::chrono::seconds(5);
  settings.stallTimeout = std::chrono::seconds(5);
  return settings;
}

// One page of the batch: a session and its fetches into a folder of its own.
struct PageFetches {
  PageFetches(const TempDir& dir, const std::string& name, SharedFiles& shared,
              std::function<bool()> interrupted = {})
      : folder(dir.File(name)),
        session(FetchLimits{4, 4}),
        fetches(session, Text(folder.c_str()), LocalSettings(), /*ahead=*/true, /*validators=*/nullptr, &shared, std::move(interrupted)) {
    CreateFolder(Text(folder.c_str()));
  }

  // Requests every address ahead, then awaits each in turn and keeps its body.
  std::map<std::string, std::string> FetchAll(const std::vector<std::string>& urls) {
    for (const std::string& url : urls) fetches.Request(AddressKey(url), Text(url.c_str()));
    std::map<std::string, std::string> bodies;
    for (const std::string& url : urls) {
      const FetchedFile fetched = fetches.Await(AddressKey(url), Text(url.c_str()));
      const Text kept = Text((folder + "/" + std::to_string(bodies.size())).c_str());
      bodies[url] = fetched.Succeeded() && KeepFetchedFile(fetched, "", kept).empty()
                        ? ReadWholeFile(kept).Release()
                        : "status " + std::to_string(fetched.status);
    }
    return bodies;
  }

  std::string folder;
  FetchSession session;
  ResourceFetches fetches;
};

// Two pages asking for the same addresses in opposite orders, each with
// every address requested ahead: whichever run claimed an address, the
// other waits for it while its own fetches go on, so neither waits on the
// other for ever, and the server sees every address once.
TEST(SharedFetches, EveryAddressOnceAcrossRunsThatWantThemInOppositeOrders) {
  TempDir dir;
  TestServer server;
  std::vector<std::string> urls;
  for (int i = 0; i < 6; ++i) {
    const std::string path = "/r" + std::to_string(i);
    server.Delay(path, "body " + std::to_string(i), std::chrono::milliseconds(10 * (i % 3)));
    urls.push_back(server.Url(path));
  }
  server.Serve("/gone", Reply{404, "no", "text/plain", {}});
  urls.push_back(server.Url("/gone"));
  std::vector<std::string> reversed(urls.rbegin(), urls.rend());

  CreateFolder(Text(dir.File("hold").c_str()));
  SharedFiles shared(Text(dir.File("hold").c_str()), FetchLimits{8, 6});
  PageFetches first(dir, "first", shared);
  PageFetches second(dir, "second", shared);
  auto secondBodies = std::async(std::launch::async, [&] { return second.FetchAll(reversed); });
  const std::map<std::string, std::string> firstBodies = first.FetchAll(urls);
  ASSERT_EQ(secondBodies.wait_for(60s), std::future_status::ready) << "the two runs wait on each other";
  EXPECT_EQ(secondBodies.get(), firstBodies);

  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(firstBodies.at(urls[i]), "body " + std::to_string(i));
    EXPECT_EQ(server.RequestCount("/r" + std::to_string(i)), 1u) << urls[i];
  }
  // A failure is shared too: the second run does not ask again.
  EXPECT_EQ(firstBodies.at(server.Url("/gone")), "status 404");
  EXPECT_EQ(server.RequestCount("/gone"), 1u);
  EXPECT_EQ(shared.FilesKept(), 6u);
}

// The batch's transfers are bounded as one run's: however many runs ask, no
// more than the per-host limit reach one host at once, and every address is
// still fetched once.
TEST(SharedFetches, RunsTogetherKeepTheBatchsPerHostLimit) {
  TempDir dir;
  TestServer server;
  std::vector<std::vector<std::string>> wanted(4);
  for (int i = 0; i < 24; ++i) {
    const std::string path = "/s" + std::to_string(i);
    server.Delay(path, "b" + std::to_string(i), 20ms);
    // Each run wants half the addresses, each address two runs.
    for (int run = 0; run < 4; ++run) {
      if ((i + run) % 2 == 0) wanted[run].push_back(server.Url(path));
    }
  }
  CreateFolder(Text(dir.File("hold").c_str()));
  SharedFiles shared(Text(dir.File("hold").c_str()), FetchLimits{8, 3});
  std::vector<std::unique_ptr<PageFetches>> pages;
  for (int run = 0; run < 4; ++run) pages.push_back(std::make_unique<PageFetches>(dir, "run" + std::to_string(run), shared));
  std::vector<std::future<std::map<std::string, std::string>>> bodies;
  for (int run = 0; run < 4; ++run) {
    bodies.push_back(std::async(std::launch::async, [&, run] { return pages[run]->FetchAll(wanted[run]); }));
  }
  for (int run = 0; run < 4; ++run) {
    ASSERT_EQ(bodies[run].wait_for(60s), std::future_status::ready);
    for (const auto& [url, body] : bodies[run].get()) EXPECT_EQ(body[0], 'b') << url;
  }
  EXPECT_LE(server.PeakConcurrentRequests(), 3u);
  for (int i = 0; i < 24; ++i) EXPECT_EQ(server.RequestCount("/s" + std::to_string(i)), 1u);
}

// A run cut off while it holds a claim gives it back: the run waiting for the
// address then fetches it itself rather than wait for ever or fail.
TEST(SharedFetches, AClaimGivenBackByACancelledRunIsFetchedByTheNext) {
  TempDir dir;
  TestServer server;
  server.Delay("/slow", "slow body", 300ms);
  const std::string url = server.Url("/slow");
  CreateFolder(Text(dir.File("hold").c_str()));
  SharedFiles shared(Text(dir.File("hold").c_str()), FetchLimits{8, 6});

  PageFetches cut(dir, "cut", shared);
  cut.fetches.Request(AddressKey(url), Text(url.c_str()));  // claimed and started
  PageFetches waiting(dir, "waiting", shared);
  auto body = std::async(std::launch::async, [&] { return waiting.FetchAll({url}).at(url); });
  // The claimer's session is never driven: the waiting run can only go on
  // once the claim is given back. Let it reach its wait first.
  std::this_thread::sleep_for(100ms);
  cut.fetches.CancelAll();

  ASSERT_EQ(body.wait_for(60s), std::future_status::ready);
  EXPECT_EQ(body.get(), "slow body");
  EXPECT_EQ(shared.FilesKept(), 1u);
}

// A waiting run that is stopped stops waiting.
TEST(SharedFetches, AStoppedRunStopsWaitingForAnother) {
  TempDir dir;
  TestServer server;
  server.Stall("/never");
  const std::string url = server.Url("/never");
  CreateFolder(Text(dir.File("hold").c_str()));
  SharedFiles shared(Text(dir.File("hold").c_str()), FetchLimits{8, 6});
  PageFetches holder(dir, "holder", shared);
  holder.fetches.Request(AddressKey(url), Text(url.c_str()));

  std::atomic<bool> stop{false};
  PageFetches stopped(dir, "stopped", shared, [&stop] { return stop.load(); });
  auto outcome = std::async(std::launch::async,
                            [&] { return stopped.fetches.Await(AddressKey(url), Text(url.c_str())).error; });
  stop = true;
  ASSERT_EQ(outcome.wait_for(60s), std::future_status::ready);
  EXPECT_EQ(outcome.get(), FetchError::Cancelled);
  holder.fetches.CancelAll();
}

}  // namespace
}  // namespace lumivex
