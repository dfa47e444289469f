// The copy's page as the browser check opens it: a file: address whose path
// bytes a URL cannot carry as they are are percent-encoded, so that spaces,
// "%", "#", "?" and non-ASCII names open the file they name.
#include <gtest/gtest.h>

#include "grab/browse/copy_check.h"

namespace lumivex {
namespace {

TEST(FileAddress, EncodesWhatAPathMayHoldAndAnAddressMayNot) {
  struct Case {
    const char* path;
    const char* address;
  };
  const Case cases[] = {
      {"/tmp/copies/index.html", "file:///tmp/copies/index.html"},
      {"/tmp/my copies/a-b_c~d.html", "file:///tmp/my%20copies/a-b_c~d.html"},
      {"/tmp/100%/#1?.html", "file:///tmp/100%25/%231%3F.html"},
      {"/tmp/\xE5\x89\xAF\xE6\x9C\xAC.html", "file:///tmp/%E5%89%AF%E6%9C%AC.html"},
  };
  for (const Case& c : cases) EXPECT_EQ(FileAddress(c.path), c.address) << c.path;
}

}  // namespace
}  // namespace lumivex
