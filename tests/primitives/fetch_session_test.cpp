/*
 * Queues ten fetches of one address on a FetchSession built with FetchLimits{1, 1}. It drains them
 * through WaitForNext and Take, checking each succeeded and discarding its temporary file. It then
 * prints the request count and how many connections carried the requests; the counts are printed,
 * not asserted.
 */
#include "primitives/fetch_session.h"

#include <gtest/gtest.h>

#include <set>

#include "primitives/files.h"

#include "support/temp_dir.h"
#include "support/test_server.h"

namespace lumivex {
namespace {

TEST(FetchSessionProbe, Connections) {
  test::TestServer server;
  server.Serve("/a", "aaaa");
  test::TempDir dir;
  FetchSettings settings;
  settings.noProxy = true;
  FetchSession session(FetchLimits{1, 1});
  for (int i = 0; i < 10; ++i) session.Queue(Text(server.Url("/a").c_str()), Text(dir.path().c_str()), settings);
  // WaitForNext yields an id until none remain; each id is passed to Take once.
  while (auto id = session.WaitForNext()) {
    FetchedFile f = session.Take(*id);
    EXPECT_TRUE(f.Succeeded()) << static_cast<int>(f.error) << " " << f.status;
    DiscardTemporaryFile(f.temporaryPath);
  }
  std::set<int> ports;
  // Each distinct client port is one TCP connection, so the set's size counts connections.
  for (auto& r : server.Requests()) ports.insert(r.clientPort);
  std::printf("requests %zu connections %zu\n", server.RequestCount(), ports.size());
}

}  // namespace
}  // namespace lumivex
