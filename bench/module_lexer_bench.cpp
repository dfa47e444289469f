// The module lexer over generated module code, from 64 KiB to 8 MiB, with its
// fitted growth: a bundle is read in time linear in its size.
//
// Each generated statement mixes what the lexer must tell apart: imports and
// re-exports, import() with a literal and a computed one, strings, nested
// template literals, comments, regular expressions and divisions, blocks and
// object literals.
#include <benchmark/benchmark.h>

#include <string>

#include "grab/scan/module_lexer.h"

namespace lumivex {
namespace {

std::string GeneratedModule(std::size_t bytes) {
  std::string code;
  for (int i = 0; code.size() < bytes; ++i) {
    const std::string n = std::to_string(i);
    code += "import { a" + n + " as b" + n + " } from \"./chunk-" + n + ".js\";\n";
    code += "export * from './re-" + n + ".js'; // a comment with \"quotes\" and /slashes/\n";
    code += "const t" + n + " = `outer ${ `inner ${ b" + n + " / 2 } ${ {k: 1}.k }` } end`;\n";
    code += "if (t" + n + ") /[\"'/]+/g.test(t" + n + "); const q" + n + " = (t" + n + ".length) / 3 / 4;\n";
    code += "function f" + n + "() { return /x\\/y/.source } /* block \"comment\" */\n";
    code += "const lazy" + n + " = () => import(\"./lazy-" + n + ".js\"), any" + n + " = import(name + '" + n + "');\n";
    code += "const pic" + n + " = new URL(\"./img/p" + n + ".png\", import.meta.url);\n";
  }
  return code;
}

void BM_ScanModule(benchmark::State& state) {
  const std::string code = GeneratedModule(static_cast<std::size_t>(state.range(0)));
  std::size_t found = 0;
  for (auto _ : state) {
    const ModuleScan scan = ScanModule(code);
    found = scan.specifiers.size();
    benchmark::DoNotOptimize(found);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * code.size()));
  state.SetComplexityN(static_cast<std::int64_t>(code.size()));
  state.counters["specifiers"] = static_cast<double>(found);
}
BENCHMARK(BM_ScanModule)->RangeMultiplier(4)->Range(64 << 10, 8 << 20)->Unit(benchmark::kMillisecond)->Complexity();

// Code as most of a bundle is: function bodies with names, strings, template
// literals, regular expressions and comments, and one import at the top.
std::string GeneratedFunctions(std::size_t bytes) {
  std::string code = "import { clamp } from \"./util.js\";\n";
  for (int i = 0; code.size() < bytes; ++i) {
    const std::string n = std::to_string(i);
    code += "/* part " + n + ": generated */\nexport function part" + n + "(value) {\n";
    code += "  const label = \"item-" + n + "-297515\";\n";
    code += "  const note = `value ${clamp(value, 0, 363)} of " + n + "`;\n";
    code += "  if (/^[a-z]+-" + n + "$/.test(label)) return note.length / 5;\n";
    code += "  return label + ':' + note; // 38397da5\n}\n";
  }
  return code;
}

void BM_ScanFunctions(benchmark::State& state) {
  const std::string code = GeneratedFunctions(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    const ModuleScan scan = ScanModule(code);
    benchmark::DoNotOptimize(scan.strings.size());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * code.size()));
}
BENCHMARK(BM_ScanFunctions)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace lumivex

BENCHMARK_MAIN();
