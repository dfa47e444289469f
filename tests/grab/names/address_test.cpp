/*
 * Table-driven tests for two address helpers, WithDefaultScheme and DeriveSiteRoot. Each row holds
 * a label, an input and the expected Text. The label is pushed as a scoped trace, so a failure
 * names its row.
 */
#include "grab/names/address.h"

#include <gtest/gtest.h>

namespace lumivex {
namespace {

struct AddressCase {
  const char* name;
  const char* address;
  const char* expected;
};

TEST(WithDefaultScheme, PutsHttpInFrontOnlyWhenNoSchemeIsGiven) {
  const AddressCase cases[] = {
      {"plain host and path", "host/page.html", "http://host/page.html"},
      {"host with port", "127.0.0.1:8000/a.html", "http://127.0.0.1:8000/a.html"},
      {"http kept", "http://host/", "http://host/"},
      {"capital scheme kept", "HTTP://host/", "HTTP://host/"},
      {"https kept", "https://host/a", "https://host/a"},
      {"other scheme kept", "ftp://host/a", "ftp://host/a"},
      {"scheme-like text later", "host/go?u=http://x", "http://host/go?u=http://x"},
      {"empty stays empty", "", ""},
  };
  for (const AddressCase& row : cases) {
    // Without this trace, a failure inside the loop would not say which row failed.
    SCOPED_TRACE(row.name);
    EXPECT_EQ(WithDefaultScheme(row.address), Text(row.expected));
  }
}

TEST(DeriveSiteRoot, KeepsSchemeAndHostOnly) {
  const AddressCase cases[] = {
      {"bare host", "http://host", "http://host"},
      {"page in a folder", "http://host/dir/page.html", "http://host"},
      {"capitals", "HTTP://Host/dir/", "http://Host"},
      {"no scheme", "host/page.html", "http://host"},
      {"both http:// removed", "http://host/a?u=http://b", "http://host"},
      {"query before any slash", "http://host?u=http://b/c", "http://host?u=b"},
      {"https keeps its scheme", "https://host/page.html", "https://host"},
      {"https in capitals", "HTTPS://Host/x", "https://Host"},
      {"only the scheme", "HTTP://", "http://"},
      {"port kept", "http://127.0.0.1:8080/a/b.html", "http://127.0.0.1:8080"},
  };
  for (const AddressCase& row : cases) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(DeriveSiteRoot(row.address), Text(row.expected));
  }
}

}  // namespace
}  // namespace lumivex
