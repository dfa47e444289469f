#include "primitives/fetch/curl_share_pool.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "primitives/fetch/curl_handles.h"

namespace lumivex::detail {
namespace {

std::string Host(std::size_t n) { return "h" + std::to_string(n) + ".test:80"; }

// A share serves a bounded number of hosts; a host keeps its share while that
// share takes hosts; a share that takes no more closes with its last transfer.
TEST(CurlSharePool, SharesServeABoundedNumberOfHostsAndCloseWhenDone) {
  EnsureCurlInitialised();
  CurlSharePool pool;
  std::vector<CURLSH*> lent;
  for (std::size_t n = 0; n < kHostsPerShare; ++n) lent.push_back(pool.Lend(Host(n)));
  CURLSH* first = lent.front();
  ASSERT_NE(first, nullptr);
  for (CURLSH* share : lent) EXPECT_EQ(share, first);
  EXPECT_EQ(pool.Lend(Host(0)), first) << "a host it serves already fits";
  lent.push_back(first);

  CURLSH* second = pool.Lend(Host(kHostsPerShare));
  ASSERT_NE(second, nullptr);
  EXPECT_NE(second, first) << "one host too many opens a fresh share";
  EXPECT_EQ(pool.Lend(Host(0)), second) << "the full share takes nobody, not even its own hosts";
  EXPECT_EQ(pool.OpenShares(), 2u);

  // The full share stays open while any transfer still uses it.
  for (std::size_t i = 1; i < lent.size(); ++i) pool.Return(lent[i]);
  EXPECT_EQ(pool.OpenShares(), 2u);
  pool.Return(lent.front());
  EXPECT_EQ(pool.OpenShares(), 1u);

  // The share taking hosts stays open with nothing lent.
  pool.Return(second);
  pool.Return(second);
  EXPECT_EQ(pool.OpenShares(), 1u);
  EXPECT_EQ(pool.Lend(Host(1)), second);
  pool.Return(second);
  pool.Return(nullptr);  // a transfer that ran without a share
}

// Rotating while nothing is lent closes the old share at once.
TEST(CurlSharePool, AnUnusedFullShareClosesWhenTheNextOpens) {
  EnsureCurlInitialised();
  CurlSharePool pool;
  for (std::size_t n = 0; n < 3 * kHostsPerShare; ++n) pool.Return(pool.Lend(Host(n)));
  EXPECT_EQ(pool.OpenShares(), 1u);
}

}  // namespace
}  // namespace lumivex::detail
