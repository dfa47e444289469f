/*
 * Checks that HostKey reduces an address to a lowercase "host:port" string. It fills in 80 for
 * http and 443 for https, drops user info, path, query and fragment, and gives "" for text that is
 * not an address.
 */
#include "primitives/fetch/host_key.h"

#include <gtest/gtest.h>

#include <vector>

namespace lumivex::detail {
namespace {

TEST(HostKey, HostAndPortAsTheLimitsCountThem) {
  struct Case {
    const char* url;
    const char* key;
  };
  const std::vector<Case> cases = {
      {"http://example.com/a.css", "example.com:80"},
      {"https://example.com/a.css", "example.com:443"},
      {"http://Example.COM:8080/a b.css", "example.com:8080"},
      {"http://127.0.0.1:5000", "127.0.0.1:5000"},
      {"http://user@example.com/?q#frag", "example.com:80"},
      {"not an address", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(HostKey(c.url), c.key);
  }
}

}  // namespace
}  // namespace lumivex::detail
