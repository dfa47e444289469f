// What the copy's `import.meta.resolve` answers, run in Node with just enough
// of a page around the script: an absolute address a `new URL` accepts, the
// saved file's for saved addresses, the original's for the rest, bare
// specifiers read through the page's own import map.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/child_process.h"
#include "grab/modules/module_shim.h"
#include "support/temp_dir.h"

namespace lumivex::test {
namespace {

constexpr const char* kNode = "/usr/bin/node";

// The page stands at file:///home/u/copy.html; its classes are bare stand-ins.
constexpr const char* kPage = R"js(
globalThis.document = {baseURI: "file:///home/u/copy.html"};
class Element { setAttribute() {} }
class HTMLLinkElement extends Element {}
class HTMLScriptElement extends Element {}
Object.assign(globalThis, {Element, HTMLLinkElement, HTMLScriptElement});
)js";

struct Row {
  const char* module;     // the key of __lumivexMeta: "" for the page's inline scripts
  const char* specifier;
  const char* answer;     // or the name of the error thrown
};

TEST(ModuleShim, ResolveAnswersAbsoluteAddresses) {
  if (!IsRunnable(kNode)) GTEST_SKIP() << kNode << " is not installed";
  // Built one by one: an inlined module's code is moved, never copied.
  std::vector<InlinedModule> modules;
  modules.push_back({"copydata/jsmain.js", {}, Text("copydata/jsmain.js"), Text("http://site/app/js/main.js"),
                     Text("http://site/app/js/main.js")});
  // Fetched at one address, answered from another.
  modules.push_back({"copydata/othermoved.js", {}, Text("copydata/othermoved.js"), Text("http://site/app/js/moved.js"),
                     Text("http://site/app/other/moved.js")});
  const std::vector<ShimFile> files = {{"http://site/app/img/a.png", "copydata/imga.png"}};
  const ImportEntries pageImports = {{"lib", "http://site/app/lib/all.js"},
                                     {"moved", "http://site/app/js/moved.js"},
                                     {"vendor/", "http://cdn.example/v/"},
                                     {"vendor/deep/", "http://cdn.example/deep/"}};
  const Row rows[] = {
      {"copydata/jsmain.js", "./moved.js", "file:///home/u/copydata/othermoved.js"},
      {"copydata/jsmain.js", "../other/moved.js", "file:///home/u/copydata/othermoved.js"},
      {"copydata/othermoved.js", "./moved.js", "file:///home/u/copydata/othermoved.js"},
      {"copydata/jsmain.js", "../img/a.png#top", "file:///home/u/copydata/imga.png#top"},
      // A specifier as the copy rewrote it: the map's key of a saved module.
      {"copydata/jsmain.js", "copydata/jsmain.js", "file:///home/u/copydata/jsmain.js"},
      {"copydata/jsmain.js", "./gone.js", "http://site/app/js/gone.js"},
      {"copydata/othermoved.js", "./gone.js", "http://site/app/other/gone.js"},
      {"", "./js/main.js", "file:///home/u/copydata/jsmain.js"},
      {"", "./img/missing.png", "http://site/app/img/missing.png"},
      {"", "https://cdn.example/x.js", "https://cdn.example/x.js"},
      {"copydata/jsmain.js", "moved", "file:///home/u/copydata/othermoved.js"},
      {"copydata/jsmain.js", "lib", "http://site/app/lib/all.js"},
      {"", "vendor/x.js", "http://cdn.example/v/x.js"},
      {"", "vendor/deep/x.js", "http://cdn.example/deep/x.js"},
      {"copydata/jsmain.js", "unmapped", "TypeError"},
  };

  std::string shim = ModuleShimScript(modules, files, pageImports, Text("copy.html"), Text("http://site/app/page.html"));
  shim = shim.substr(std::string_view("<script>").size());
  shim = shim.substr(0, shim.rfind("</script>"));
  std::string script = kPage + shim + "\nconst meta = globalThis.__lumivexMeta;\n";
  for (const Row& row : rows) {
    script += "try { console.log(new URL(meta[\"" + std::string(row.module) + "\"].resolve(\"" + row.specifier +
              "\")).href); } catch (e) { console.log(e.name); }\n";
  }
  script += "console.log(meta[\"copydata/jsmain.js\"].url);\n";
  TempDir dir;
  const ProgramRun run = RunProgram(kNode, {dir.Write("shim.js", script)});
  ASSERT_EQ(run.exitCode, 0) << run.err;

  std::string expected;
  for (const Row& row : rows) expected += std::string(row.answer) + "\n";
  expected += "file:///home/u/copydata/jsmain.js\n";
  EXPECT_EQ(run.out, expected);
}

}  // namespace
}  // namespace lumivex::test
