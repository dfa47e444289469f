#include "grab/modules/runtime_shim.h"

#include <gtest/gtest.h>

#include <string>

namespace lumivex {
namespace {

std::size_t Count(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// Addresses, links and data shaped to end the script or its strings early:
// the script holds exactly one end tag, its own, and no bare quote ends a string.
TEST(RuntimeShimScript, WhatItCarriesCannotEndItsStringsOrItself) {
  const std::string hostile = "http://h/a\"+alert(1)+\"</script><script>alert(2)</script>\u2028'.json";
  const std::string script = RuntimeShimScript({{hostile, "pagedata/a\".json"}},
                                               {{hostile, "application/json", "</script>\"\n\0x"}},
                                               "http://h/</script>");
  EXPECT_TRUE(script.starts_with("<script>"));
  EXPECT_EQ(Count(script, "</script"), 1u) << script;
  EXPECT_EQ(Count(script, "<script"), 1u) << script;
  EXPECT_TRUE(script.ends_with("</script>\n"));
  EXPECT_EQ(script.find("a\"+alert(1)"), std::string::npos);
  EXPECT_NE(script.find("a\\\"+alert(1)"), std::string::npos);
  EXPECT_EQ(script.find("\xE2\x80\xA8"), std::string::npos);
  // The data goes in as base64 of its bytes.
  EXPECT_NE(script.find("\"PC9zY3JpcHQ+Igo=\""), std::string::npos) << script;
}

}  // namespace
}  // namespace lumivex
