// A module page copied by a whole run against a local server: the graph
// followed, each module saved once and rewritten, and the page given its
// import map (or, without inlining, left to a server of the copy).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "grab/run/memory_controls.h"
#include "grab/modules/base64.h"
#include "grab/modules/import_map.h"
#include "grab/modules/module_page.h"
#include "grab/modules/module_rewrite.h"
#include "grab/run_driver.h"
#include "grab/scan/module_lexer.h"
#include "primitives/files/file_view.h"
#include "support/quick_run.h"
#include "support/scoped_env.h"
#include "primitives/files/files.h"
#include "support/temp_dir.h"
#include "support/test_server.h"

namespace lumivex {
namespace {

using test::ReadFileContents;

// The site of one module app: a page in /app/ whose modules import across
// folders, in a cycle, lazily and by a literal the lexer must not miss.
const std::map<std::string, std::string> kSite = {
    {"/app/page.html",
     "<html><head><link rel=modulepreload href=js/dep.js crossorigin></head><body>\n"
     "<script type=importmap>{\"imports\": {\"lib\": \"./lib/all.js\"}}</script>\n"
     "<script type=\"module\" crossorigin integrity=\"sha384-x\" src=\"js/main.js\"></script>\n"
     "<script type=module>import \"./js/dep.js\"; import o from \"./js/inline-only.js\"; o(import.meta.url);</script>\n"
     "<script nomodule src=\"js/legacy.js\"></script>\n"
     "</body></html>"},
    {"/app/js/main.js",
     "import { d } from \"./dep.js\";\n"
     "export * from \"lib\";\n"
     "const r = /\"/; // a regular expression with a quote\n"
     "const later = import('./lazy.js');\n"
     "const chosen = import(name);\n"
     "import data from './data.json' with { type: 'json' };\n"
     "const bg = \"img/bg.png\";\n"
     "const logo = new URL(\"../img/logo.png\", import.meta.url);\n"
     "const gone = \"img/gone.png\";\n"},
    {"/app/js/dep.js", "import \"./main.js\";\nexport const d = 1;\n"},
    {"/app/lib/all.js", "export const a = `${1}`;\n"},
    {"/app/js/lazy.js", "export default 1;\n"},
    {"/app/js/inline-only.js", "export default function (u) { return u; }\n"},
    {"/app/js/legacy.js", "var legacy = 1;\n"},
    {"/app/js/data.json", "{}"},
    {"/app/img/bg.png", "PNG-bg"},
    {"/app/img/logo.png", "PNG-logo"},
};

std::string Base64Decoded(std::string_view text) {
  static const std::string kDigits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  unsigned value = 0;
  int bits = 0;
  for (const char c : text) {
    const std::size_t digit = kDigits.find(c);
    if (digit == std::string::npos) break;
    value = (value << 6) | static_cast<unsigned>(digit);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out += static_cast<char>((value >> bits) & 0xFF);
    }
  }
  return out;
}

class ModulePageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const auto& [path, body] : kSite) {
      const std::string type = path.ends_with(".js") ? "text/javascript" : path.ends_with(".html") ? "text/html" : "application/octet-stream";
      server.Serve(path, body, type);
    }
  }

  RunOutcome Copy(bool inlining) {
    RunOptions options = test::QuickRunOptions();
    options.moduleInlining = inlining;
    JobState job;
    return RunGrab(controls, job, options);
  }

  std::string Status() { return controls.StatusText().str(); }
  std::string Saved(const std::string& name) { return ReadFileContents(home.path() + "/copydata/" + name); }

  test::ScopedHome home;
  test::TestServer server;
  std::string mainPage = home.path() + "/copy.html";
  MemoryControls controls{Text(server.Url("/app/page.html").c_str()), Text(mainPage.c_str())};
};

TEST_F(ModulePageTest, FollowsTheGraphAndSavesEveryModuleOnceAsAPlainFile) {
  const RunOutcome outcome = Copy(false);
  EXPECT_EQ(outcome.failures, 0) << Status();

  for (const auto& [path, body] : kSite) {
    const std::size_t expected = path == "/app/js/data.json" ? 0 : 1;
    EXPECT_EQ(server.RequestCount(path), expected) << path;
  }
  // The guess in the module's own folder was asked for, said nothing, and failed nothing.
  EXPECT_EQ(server.RequestCount("/app/js/img/bg.png"), 1u);
  EXPECT_EQ(Status().find("下载失败"), std::string::npos) << Status();
  const std::vector<std::string> lines = test::SplitLines(Status());
  const auto js = std::find(lines.begin(), lines.end(), "开始下载JS文件");
  const auto images = std::find(lines.begin(), lines.end(), "开始下载IMG图片");
  EXPECT_EQ(std::vector<std::string>(js + 1, images),
            (std::vector<std::string>{"js/main.js 下载成功！", "js/legacy.js 下载成功！", "js/dep.js 下载成功！",
                                      "./js/inline-only.js 下载成功！", "lib 下载成功！",
                                      "js/lazy.js 下载成功！"}));
  EXPECT_NE(Status().find("模块代码中离线副本无法跟随、原样保留的：运行时计算的导入 1 处，JSON/CSS 模块导入 1 处\r\n"),
            std::string::npos)
      << Status();
  EXPECT_EQ(Status().find("模块内联"), std::string::npos);

  // Specifiers point at the saved modules beside them; strings at the saved files.
  EXPECT_EQ(Saved("jsmain.js"),
            "import { d } from \"./jsdep.js\";\n"
            "export * from \"./liball.js\";\n"
            "const r = /\"/; // a regular expression with a quote\n"
            "const later = import('./jslazy.js');\n"
            "const chosen = import(name);\n"
            "import data from './data.json' with { type: 'json' };\n"
            "const bg = \"copydata/imgbg.png\";\n"
            "const logo = new URL(\"./imglogo.png\", import.meta.url);\n"
            "const gone = \"img/gone.png\";\n");
  EXPECT_EQ(Saved("jsdep.js"), "import \"./jsmain.js\";\nexport const d = 1;\n");
  const std::string page = ReadFileContents(mainPage);
  EXPECT_NE(page.find("import \"./copydata/jsdep.js\"; import o from \"./copydata/jsinline-only.js\";"),
            std::string::npos)
      << page;
  EXPECT_NE(page.find("{\"imports\":{\"lib\":\"./copydata/liball.js\"}}"), std::string::npos) << page;
  EXPECT_NE(page.find("<script type=\"module\" src=\"copydata/jsmain.js\">"), std::string::npos) << page;
}

TEST_F(ModulePageTest, InlinesEveryModuleIntoOneImportMapBeforeTheFirstModuleScript) {
  const RunOutcome outcome = Copy(true);
  EXPECT_EQ(outcome.failures, 0) << Status();
  const std::string page = ReadFileContents(mainPage);

  // The shim script and the map stand before the module preload, the first of them.
  const std::size_t shim = page.find("<script>(function () {");
  const std::size_t map = page.find("<script type=\"importmap\">");
  ASSERT_NE(shim, std::string::npos) << page;
  ASSERT_NE(map, std::string::npos);
  EXPECT_LT(shim, map);
  EXPECT_LT(map, page.find("<link rel=modulepreload"));
  EXPECT_EQ(page.find("<script type=importmap>"), std::string::npos) << "the page's own map is merged";
  const std::size_t mapEnd = page.find("</script>", map);
  EXPECT_EQ(page.find("crossorigin", mapEnd), std::string::npos);
  EXPECT_EQ(page.find("integrity", mapEnd), std::string::npos);
  EXPECT_NE(page.find("<script nomodule src=\"copydata/jslegacy.js\">"), std::string::npos);

  const std::size_t json = map + std::string_view("<script type=\"importmap\">").size();
  const ImportEntries entries = ReadImportMap(page.substr(json, mapEnd - json));
  ASSERT_FALSE(entries.empty()) << page.substr(json, mapEnd - json);
  std::map<std::string, std::string> modules;
  for (const auto& [key, address] : entries) modules[key] = address;
  EXPECT_EQ(entries.front().first, "lib") << "the page's own entries come first";
  EXPECT_EQ(modules["lib"], modules["copydata/liball.js"]);
  for (const char* key : {"copydata/jsmain.js", "copydata/jsdep.js", "copydata/liball.js", "copydata/jslazy.js",
                          "copydata/jsinline-only.js"}) {
    ASSERT_TRUE(modules[key].starts_with("data:text/javascript;base64,")) << key;
  }
  const std::string main = Base64Decoded(modules["copydata/jsmain.js"].substr(28));
  EXPECT_NE(main.find("import { d } from \"copydata/jsdep.js\";"), std::string::npos) << main;
  EXPECT_NE(main.find("export * from \"copydata/liball.js\";"), std::string::npos) << main;
  EXPECT_NE(main.find("import('copydata/jslazy.js')"), std::string::npos) << main;
  EXPECT_NE(main.find("new URL(\"./imglogo.png\", globalThis.__lumivexMeta[\"copydata/jsmain.js\"].url)"),
            std::string::npos)
      << main;
  EXPECT_EQ(Base64Decoded(modules["copydata/jsdep.js"].substr(28)),
            "import \"copydata/jsmain.js\";\nexport const d = 1;\n");

  // Module scripts and preloads load a data: module importing the map's key:
  // each module's code is in the page once, in the map.
  EXPECT_NE(page.find("src=\"" + ImporterDataUrl("copydata/jsmain.js") + "\""), std::string::npos) << page;
  EXPECT_NE(page.find("href=" + ImporterDataUrl("copydata/jsdep.js") + ">"), std::string::npos) << page;
  EXPECT_EQ(page.find(modules["copydata/jsdep.js"]), page.rfind(modules["copydata/jsdep.js"]));
  // The address import.meta.resolve() answers for a saved module reaches it through the map.
  EXPECT_EQ(modules["./copydata/jsmain.js"], ForwarderDataUrl("copydata/jsmain.js"));
  EXPECT_NE(page.find("import \"copydata/jsdep.js\"; import o from \"copydata/jsinline-only.js\"; "
                      "o(globalThis.__lumivexMeta[\"\"].url);"),
            std::string::npos)
      << page;
  EXPECT_NE(page.find("\"" + server.Url("/app/img/bg.png") + "\": [\"copydata/imgbg.png\", 0, \"copydata/imgbg.png\"]"), std::string::npos);
  EXPECT_NE(Status().find("模块内联：5 个模块写入网页的导入映射，网页增大 "), std::string::npos) << Status();
  // The saved files still serve a copy over HTTP.
  EXPECT_EQ(Saved("jsdep.js"), "import \"./jsmain.js\";\nexport const d = 1;\n");
}

// The page is written from its bytes as fetched with its link edits and its
// module edits at once. What is counted: every file put in place under the
// page's name. The download puts the fetched page in the staging folder, the
// rewrite puts it there once more, and the commit moves it to its final path.
TEST_F(ModulePageTest, WritesThePageOnceWithItsLinksAndItsModules) {
  std::vector<std::string> pageWrites;
  WatchFilesPutInPlace([&](const std::string& target) {
    if (target.ends_with("/copy.html")) pageWrites.push_back(target);
  });
  const RunOutcome outcome = Copy(true);
  WatchFilesPutInPlace({});
  EXPECT_EQ(outcome.failures, 0) << Status();
  ASSERT_EQ(pageWrites.size(), 3u) << "the download, one rewrite, the commit";
  EXPECT_EQ(pageWrites[0], pageWrites[1]) << "both in the staging folder";
  EXPECT_EQ(pageWrites[2], mainPage);
  const std::string page = ReadFileContents(mainPage);
  EXPECT_NE(page.find("<script type=\"importmap\">"), std::string::npos) << page;
  EXPECT_NE(page.find("<script nomodule src=\"copydata/jslegacy.js\">"), std::string::npos) << page;
}

// The growth the log gives is what the module edits add to the page with its
// links rewritten; a page too large with them is still written with its links.
TEST_F(ModulePageTest, APageTooLargeWithItsModulesKeepsItsLinksAndTheGrowthIsExact) {
  Copy(true);
  const std::string status = Status();
  const std::string said = "网页增大 ";
  const std::size_t at = status.find(said);
  ASSERT_NE(at, std::string::npos) << status;
  const long long growth = std::stoll(status.substr(at + said.size()));
  const std::string inlined = ReadFileContents(mainPage);

  MemoryControls tight(Text(server.Url("/app/page.html").c_str()), Text(mainPage.c_str()));
  RunOptions options = test::QuickRunOptions();
  options.fetch.maxBodyBytes = inlined.size() - 1;
  JobState job;
  RunGrab(tight, job, options);
  const std::string tightStatus = tight.StatusText().str();
  EXPECT_NE(tightStatus.find(mainPage + " 模块未内联（改写后超过大小上限）"), std::string::npos) << tightStatus;
  EXPECT_EQ(tightStatus.find("链接未改写"), std::string::npos) << tightStatus;
  EXPECT_EQ(tightStatus.find("模块内联："), std::string::npos) << tightStatus;
  const std::string linksOnly = ReadFileContents(mainPage);
  EXPECT_NE(linksOnly.find("src=\"copydata/jsmain.js\""), std::string::npos) << linksOnly;
  EXPECT_EQ(linksOnly.find("data:text/javascript"), std::string::npos) << linksOnly;
  EXPECT_EQ(static_cast<long long>(inlined.size()) - static_cast<long long>(linksOnly.size()), growth);
}

TEST_F(ModulePageTest, KeepsCodeItCannotReadAsAPlainFileAndSaysSo) {
  server.Serve("/app/js/lazy.js", "export const broken = `never closed ${1}", "text/javascript");
  Copy(true);
  const std::string page = ReadFileContents(mainPage);
  EXPECT_EQ(page.find("\"copydata/jslazy.js\":"), std::string::npos) << "no data: address for unread code";
  EXPECT_NE(Status().find("无法读完的模块 1 处"), std::string::npos) << Status();
  EXPECT_EQ(Saved("jslazy.js"), "export const broken = `never closed ${1}");
}

TEST_F(ModulePageTest, AGraphPastTheRunBudgetPointsAtTheWebAndIsReported) {
  // dep.js alone is past the budget; what is left of it holds the page's module code.
  server.Serve("/app/js/dep.js", "export const d = 1;\n" + std::string(64 * 1024, '\n'), "text/javascript");
  RunOptions options = test::QuickRunOptions();
  options.runByteBudget = kSite.at("/app/page.html").size() + kSite.at("/app/js/main.js").size() + 20 * 1024;
  JobState job;
  RunGrab(controls, job, options);
  EXPECT_NE(Status().find("未保存的模块 4 处"), std::string::npos) << Status();
  // main.js was saved; what it imports was not, and its data: address loads that from the web.
  const std::string page = ReadFileContents(mainPage);
  const std::size_t data = page.find("\"copydata/jsmain.js\":\"data:text/javascript;base64,");
  ASSERT_NE(data, std::string::npos) << page;
  const std::size_t begin = page.find("base64,", data) + 7;
  const std::string main = Base64Decoded(page.substr(begin, page.find('"', begin) - begin));
  EXPECT_NE(main.find("from \"" + server.Url("/app/js/dep.js") + "\""), std::string::npos) << main;
}

// One large module named by 150 module scripts: inlined, its code is in the
// page once; past the run's byte budget with it, the page keeps plain links.
TEST_F(ModulePageTest, AModuleNamedByManyTagsIsInlinedOnceAndOnlyWithinTheRunBudget) {
  const std::string module = "export const big = 1;\n// " + std::string(64 * 1024, 'x') + "\n";
  std::string body = "<html><body>\n";
  for (int i = 0; i < 150; ++i) body += "<script type=\"module\" src=\"js/big.js\"></script>\n";
  body += "</body></html>";
  server.Serve("/app/page.html", body, "text/html");
  server.Serve("/app/js/big.js", module, "text/javascript");
  const std::size_t encoded = (module.size() + 2) / 3 * 4;

  struct Case {
    const char* name;
    std::uint64_t budget;
    bool inlined;
  };
  const Case cases[] = {
      {"within the budget", std::uint64_t{1} << 30, true},
      // The page and the module fit; the module's data: address on top does not.
      {"past the budget", body.size() + module.size() + module.size() / 2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryControls run(Text(server.Url("/app/page.html").c_str()), Text(mainPage.c_str()));
    RunOptions options = test::QuickRunOptions();
    options.runByteBudget = c.budget;
    JobState job;
    EXPECT_EQ(RunGrab(run, job, options).failures, 0);
    const std::string status = run.StatusText().str();
    const std::string page = ReadFileContents(mainPage);
    EXPECT_EQ(Saved("jsbig.js"), module);
    if (c.inlined) {
      EXPECT_NE(status.find("模块内联：1 个模块写入网页的导入映射"), std::string::npos) << status;
      const std::size_t data = page.find("data:text/javascript;base64,");
      ASSERT_NE(data, std::string::npos);
      EXPECT_EQ(page.find("data:text/javascript;base64,", data + 1), std::string::npos) << "the module's code once";
      EXPECT_LT(page.size(), encoded + 150 * 200 + 16 * 1024);
    } else {
      EXPECT_NE(status.find(mainPage + " 模块未内联（超过下载总量上限）"), std::string::npos) << status;
      EXPECT_EQ(status.find("模块内联："), std::string::npos) << status;
      EXPECT_EQ(page.find("data:text/javascript"), std::string::npos);
      EXPECT_NE(page.find("<script type=\"module\" src=\"copydata/jsbig.js\">"), std::string::npos);
      EXPECT_LT(page.size(), body.size() + 150 * 16);
    }
  }
}

TEST_F(ModulePageTest, AClassicScriptThatAModuleImportsIsReadAsAModuleToo) {
  server.Serve("/app/page.html",
               "<script src=\"js/both.js\"></script><script type=module src=\"js/user.js\"></script>", "text/html");
  server.Serve("/app/js/both.js", "import \"./deep.js\";\n", "text/javascript");
  server.Serve("/app/js/user.js", "import \"./both.js\";\n", "text/javascript");
  server.Serve("/app/js/deep.js", "export {};\n", "text/javascript");
  Copy(true);
  EXPECT_EQ(server.RequestCount("/app/js/deep.js"), 1u) << Status();
  EXPECT_EQ(server.RequestCount("/app/js/both.js"), 1u);
  const std::string page = ReadFileContents(mainPage);
  for (const char* key : {"\"copydata/jsboth.js\":\"data:", "\"copydata/jsdeep.js\":\"data:", "\"copydata/jsuser.js\":\"data:"}) {
    EXPECT_NE(page.find(key), std::string::npos) << key << "\n" << page;
  }
}

// The data: addresses of inlined modules: every remainder of three and every
// byte value, appended after what the string already holds.
TEST(AppendBase64, EncodesEveryByteAndPadsTheLastGroup) {
  struct Case {
    std::string bytes;
    std::string digits;
  };
  const std::vector<Case> cases = {
      {"", ""},          {"f", "Zg=="},         {"fo", "Zm8="},
      {"foo", "Zm9v"},   {"foob", "Zm9vYg=="},  {"foobar", "Zm9vYmFy"},
      {std::string("\0\xFF\x80", 3), "AP+A"}, {"\xFB\xEF\xBE", "++++"}, {"\xFF\xFF\xFF", "////"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.digits);
    std::string out = "data:,";
    AppendBase64(c.bytes, out);
    EXPECT_EQ(out, "data:," + c.digits);
  }
  std::string every;
  for (int byte = 0; byte < 256; ++byte) every += static_cast<char>(byte);
  for (std::size_t cut = 254; cut <= 256; ++cut) {
    std::string out;
    AppendBase64(std::string_view(every).substr(0, cut), out);
    EXPECT_EQ(out.size(), (cut + 2) / 3 * 4);
    EXPECT_EQ(Base64Decoded(out), every.substr(0, cut));
  }
}

// A module of many pieces, with edits on and across the pieces' edges: the
// pieces written one after another are the base64 of the code with its edits,
// and each is as long as it says.
TEST(InlinedCode, PiecesJoinIntoTheDataAddressOfTheEditedCode) {
  test::TempDir dir;
  std::string code;
  for (int line = 0; code.size() < 200000; ++line) code += "export const v" + std::to_string(line) + " = \"x\";\n";
  const std::string path = dir.Write("big.js", code);
  const std::vector<Edit> edits = {
      {{49150, 49154}, "EDGE"}, {{0, 6}, "/* first */ export"}, {{98303, 98304}, ""}, {{code.size() - 2, code.size()}, ";"}};
  // Given out of order, as the edits of a module are gathered; applied here
  // from the last place on, so that no replacement moves a span still to come.
  std::vector<Edit> fromTheEnd = edits;
  std::sort(fromTheEnd.begin(), fromTheEnd.end(), [](const Edit& a, const Edit& b) { return a.span.begin > b.span.begin; });
  std::string edited = code;
  for (const Edit& edit : fromTheEnd) edited.replace(edit.span.begin, edit.span.size(), edit.replacement);

  const InlinedCode inlined(FileView::Of(Text(path.c_str())), edits);
  ASSERT_GT(inlined.PieceCount(), 4u);
  std::string joined;
  std::string scratch;
  for (std::size_t piece = 0; piece < inlined.PieceCount(); ++piece) {
    const std::string_view digits = inlined.Piece(piece, scratch);
    EXPECT_EQ(digits.size(), inlined.PieceSize(piece)) << piece;
    joined += digits;
  }
  EXPECT_EQ(Base64Decoded(joined), edited);
  EXPECT_EQ(inlined.DataUrl(), std::string(InlinedCode::DataUrlStart()) + joined);
}

// A module's code is encoded in pieces, between and through its edits: every
// way of cutting a text in three gives the digits of the whole.
TEST(Base64Appender, GivesTheDigitsOfTheWholeHoweverTheBytesAreCut) {
  const std::string whole = "import{a}from\"./jsutil.js\";\xE4\xB8\xAD";
  std::string expected;
  AppendBase64(whole, expected);
  for (std::size_t first = 0; first <= whole.size(); ++first) {
    for (std::size_t second = first; second <= whole.size(); ++second) {
      std::string out;
      Base64Appender appender(out);
      appender.Add(std::string_view(whole).substr(0, first));
      appender.Add(std::string_view(whole).substr(first, second - first));
      appender.Add(std::string_view(whole).substr(second));
      appender.Finish();
      ASSERT_EQ(out, expected) << first << " " << second;
    }
  }
  EXPECT_EQ(Base64Appender::EncodedSize(whole.size()), expected.size());
}

TEST_F(ModulePageTest, ImportsResolveAgainstTheAddressThatAnswered) {
  server.Serve("/app/page.html", "<script type=module src=\"js/moved.js\"></script>", "text/html");
  server.Redirect("/app/js/moved.js", "/app/other/moved.js");
  server.Serve("/app/other/moved.js", "import \"./near.js\";\n", "text/javascript");
  server.Serve("/app/other/near.js", "export {};\n", "text/javascript");
  Copy(false);
  EXPECT_EQ(server.RequestCount("/app/other/near.js"), 1u) << Status();
  EXPECT_EQ(server.RequestCount("/app/js/near.js"), 0u);
  EXPECT_EQ(Saved("jsmoved.js"), "import \"./othernear.js\";\n");
}

TEST_F(ModulePageTest, KeysStayAsciiWhenThePageHasANameInChinese) {
  const std::string chinesePage = home.path() + "/首页.html";
  MemoryControls chinese(Text(server.Url("/app/page.html").c_str()), Text(chinesePage.c_str()));
  JobState job;
  RunGrab(chinese, job, test::QuickRunOptions());
  const std::string page = ReadFileContents(chinesePage);
  const std::string key = "%E9%A6%96%E9%A1%B5data/jsdep.js";
  EXPECT_NE(page.find("\"" + key + "\":\"data:"), std::string::npos) << page;
  EXPECT_NE(page.find("import \"" + key + "\"; import o from"), std::string::npos) << page;
}

// A page and modules whose strings are shaped to break out of their quotes
// when an address is written into them raw: each shape would run
// window.__pwned=1 in the copy. A first-line comment names each module.
const std::string kHostilePage =
    "<html><body>\n<script type=module src=\"m/x'+(window.__pwned=1)+'/main.js\"></script>\n"
    "<script type=module src=lib/strings.js></script>\n"
    "<script type=importmap>{\"imports\": {\"bad\": \"./m/x'+(window.__pwned=1)+'/bad.js\"}}</script>\n"
    "<script type=module>import './lib/it\\'s.js'; import('bad'); import('./lib/ok.js#\\\n"
    "').then(function () { return '+(window.__pwned=1)+'; }); // ')\n</script>\n</body></html>";
const std::map<std::string, std::string> kHostileModules = {
    {"/app/m/x'+(window.__pwned=1)+'/main.js", "// main\nimport('./gone.js');\nimport \"../../lib/it's.js\";\n"},
    {"/app/lib/strings.js",
     "// strings\nimport('./gone\\'+(window.__pwned=1)//'\n);\nimport(`./gone\\${x}\\u2028</script>.js`);\n"},
    {"/app/lib/it's.js", "// it's\nexport default 1;\n"},
    {"/app/lib/ok.js", "// ok\nexport default 1;\n"},
};
// Code the lexer cannot read to its end: kept as a plain file, never inlined.
const std::string kUnreadablePath = "/app/m/x'+(window.__pwned=1)+'/bad.js";

// The text of the module among `codes` that begins with `marker`.
std::string ModuleMarked(const std::vector<std::string>& codes, std::string_view marker) {
  for (const std::string& code : codes) {
    if (code.starts_with(marker)) return code;
  }
  return {};
}

// The values of the specifiers of `code`, escapes decoded ("?" for none).
std::vector<std::string> SpecifierValues(std::string_view code) {
  std::vector<std::string> values;
  for (const ModuleSpecifier& specifier : ScanModule(code).specifiers) {
    values.push_back(StringValueIn(code, specifier.value, specifier.quote).value_or("?"));
  }
  return values;
}

std::string InlineModuleOf(const std::string& page) {
  const std::size_t begin = page.find("<script type=module>");
  if (begin == std::string::npos) return {};
  const std::size_t code = begin + std::string_view("<script type=module>").size();
  return page.substr(code, page.find("</script>", code) - code);
}

TEST_F(ModulePageTest, AddressesWrittenIntoStringsStayStringsWithTheirValue) {
  server.Serve("/app/page.html", kHostilePage, "text/html");
  for (const auto& [path, body] : kHostileModules) server.Serve(path, body, "text/javascript");
  server.Serve(kUnreadablePath, "/* never closed\n", "text/javascript");
  const std::string folderGone = server.Url("/app/m/x'+(window.__pwned=1)+'/gone.js");
  const std::string backslashGone = server.Url("/app/lib/gone'+(window.__pwned=1)//");
  for (const bool inlining : {false, true}) {
    SCOPED_TRACE(inlining ? "inlined" : "plain files");
    const std::string name = inlining ? "inlined" : "plain";
    MemoryControls run(Text(server.Url("/app/page.html").c_str()), Text((home.path() + "/" + name + ".html").c_str()));
    JobState job;
    RunOptions options = test::QuickRunOptions();
    options.moduleInlining = inlining;
    RunGrab(run, job, options);
    const std::string page = ReadFileContents(home.path() + "/" + name + ".html");

    std::vector<std::string> modules;
    if (inlining) {
      const std::size_t map = page.find("<script type=\"importmap\">");
      ASSERT_NE(map, std::string::npos) << page;
      const std::size_t json = map + std::string_view("<script type=\"importmap\">").size();
      for (const auto& [key, address] : ReadImportMap(page.substr(json, page.find("</script>", json) - json))) {
        modules.push_back(Base64Decoded(address.substr(address.find(',') + 1)));
      }
    } else {
      for (const auto& [path, body] : kHostileModules) {
        const std::string marker = body.substr(0, body.find('\n'));
        for (const auto& entry : std::filesystem::directory_iterator(home.path() + "/" + name + "data")) {
          const std::string code = ReadFileContents(entry.path().string());
          if (code.starts_with(marker)) modules.push_back(code);
        }
      }
    }
    for (const auto& [path, body] : kHostileModules) {
      SCOPED_TRACE(path);
      const std::string copy = ModuleMarked(modules, body.substr(0, body.find('\n')));
      ASSERT_FALSE(copy.empty()) << run.StatusText().str();
      EXPECT_EQ(ModuleTokenKinds(copy), ModuleTokenKinds(body)) << copy;
    }
    // Addresses that were not saved are written whole, quotes and backslashes kept in the value.
    EXPECT_EQ(SpecifierValues(ModuleMarked(modules, "// main")).front(), folderGone);
    EXPECT_EQ(SpecifierValues(ModuleMarked(modules, "// strings")).front(), backslashGone);
    // The module named through an escaped quote was saved and is named by its file or key.
    EXPECT_EQ(server.RequestCount("/app/lib/it's.js"), inlining ? 2u : 1u);
    const std::string inlineModule = InlineModuleOf(page);
    EXPECT_EQ(ModuleTokenKinds(inlineModule), ModuleTokenKinds(InlineModuleOf(kHostilePage))) << inlineModule;
    const std::vector<std::string> inlineValues = SpecifierValues(inlineModule);
    ASSERT_EQ(inlineValues.size(), 3u) << inlineModule;
    EXPECT_TRUE(std::filesystem::exists(home.path() + "/" + inlineValues[0])) << inlineValues[0];
    // The unreadable module: its address in the inlined copy, its file beside the page in the other.
    if (inlining) {
      EXPECT_EQ(inlineValues[1], server.Url(kUnreadablePath));
    } else {
      EXPECT_TRUE(std::filesystem::exists(home.path() + "/" + inlineValues[1])) << inlineValues[1];
    }
    // A line continuation after the fragment is no part of the value.
    EXPECT_EQ(inlineValues[2], name + "data/libok.js#") << inlineModule;
  }
}

TEST(ModuleLimitsLine, SaysOnlyWhatHappened) {
  EXPECT_EQ(ModuleLimitsLine({}).str(), "");
  ModuleLimits limits;
  limits.dataFetches = 2;
  limits.moduleWorkers = 1;
  limits.unsaved = 3;
  EXPECT_EQ(ModuleLimitsLine(limits).str(),
            "模块代码中离线副本无法跟随、原样保留的：JSON/WASM 文件 2 处，模块 Worker 1 处，未保存的模块 3 处");
}

TEST(ImportMapText, ReadsTheImportsAndWritesThemSafely) {
  struct Case {
    const char* name;
    const char* json;
    ImportEntries entries;
  };
  const std::vector<Case> cases = {
      {"imports among other members", R"({"scopes": {"/a/": {"x": "./y.js"}}, "imports": {"vue": "/v.js", "a/": "./a/"}})",
       {{"vue", "/v.js"}, {"a/", "./a/"}}},
      {"escapes and values that are no strings", R"({"imports": {"\u0041\"": "\/x.js", "n": null, "o": {}}})",
       {{"A\"", "/x.js"}}},
      {"not JSON", "{imports: {}}", {}},
      {"cut short", R"({"imports": {"a": "b")", {}},
      {"a bad escape", R"({"imports": {"a": "\uZZZZ"}})", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ReadImportMap(c.json), c.entries);
  }
  const ImportEntries tricky = {{"</script><b>", "data:text/javascript;base64,QQ=="}};
  EXPECT_EQ(ImportMapJson(tricky), R"({"imports":{"\u003c/script\u003e\u003cb\u003e":"data:text/javascript;base64,QQ=="}})");
  EXPECT_EQ(ReadImportMap(ImportMapJson(tricky)), tricky);
}

TEST(Base64, EncodesEveryTail) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="}, {std::string("\xff\x00\x80", 3), "/wCA"}};
  for (const auto& [bytes, encoded] : cases) {
    std::string out = "data:,";
    AppendBase64(bytes, out);
    EXPECT_EQ(out, "data:," + encoded) << bytes;
  }
}

}  // namespace
}  // namespace lumivex
