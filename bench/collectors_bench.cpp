// All collectors of a run over a large generated page, pauses off.
//
// The page scales with its argument: N tags (stylesheet links, scripts,
// images, Flash movies, elements with background attributes, plain elements)
// and N / 33 style blocks, about 100 bytes per tag, every reference distinct.
// N = 10000 gives the reference page: about 1 MiB, 10,000 tags, 300 blocks.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "grab/download/download_plan.h"
#include "grab/rewrite/edits.h"
#include "grab/scan/collectors.h"


namespace lumivex {
namespace {

std::string GeneratedPage(int tags) {
  std::string page = "<html><head><title>generated</title></head><body>\n";
  const int blocks = tags / 33;
  for (int i = 0; i < tags; ++i) {
    const std::string n = std::to_string(i);
    switch (i % 10) {
      case 0: page += "<link rel=\"stylesheet\" type=\"text/css\" href=\"css/s" + n + ".css\">"; break;
      case 1: page += "<script type=\"text/javascript\" src=\"js/s" + n + ".js\"></script>"; break;
      case 2: case 3: case 4: page += "<img src=\"img/p" + n + ".gif\" alt=\"picture " + n + "\">"; break;
      case 5: page += "<embed src=\"flash/m" + n + ".swf\" width=\"10\" height=\"10\">"; break;
      case 6: page += "<td background=img/cell" + n + ".gif width=10>"; break;
      default: page += "<div class=\"item\" id=\"d" + n + "\">"; break;
    }
    page += " some text of the page, item " + n + ", with words around it.\n";
    if (blocks > 0 && i % (tags / blocks) == 0) {
      page += "<style>.b" + n + "{background:url(img/bg" + n + ".gif) no-repeat;color:#333}</style>\n";
    }
  }
  page += "</body></html>\n";
  return page;
}

// Every collector of the page, from one scan; the sizes double from 5,000 to
// 80,000 tags (40,000 tags: about 4 MiB), so the growth per doubling shows.
void BM_AllCollectors(benchmark::State& state) {
  const std::string page = GeneratedPage(static_cast<int>(state.range(0)));
  std::size_t references = 0;
  for (auto _ : state) {
    const Sites sites = CollectPageReferences(ScanPage(page), ScanContext{0});
    references = sites.size();
  }
  state.counters["page_bytes"] = static_cast<double>(page.size());
  state.counters["references"] = static_cast<double>(references);
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_AllCollectors)->Arg(5000)->Arg(10000)->Arg(20000)->Arg(40000)->Arg(80000)
    ->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

// Tags that name nothing, nine bytes each: the scan alone (160,000 tags: about 1.4 MB).
void BM_HarmlessTags(benchmark::State& state) {
  std::string page;
  for (int i = 0; i < state.range(0); ++i) page += "<b>x</b> ";
  for (auto _ : state) benchmark::DoNotOptimize(CollectPageReferences(ScanPage(page), ScanContext{0}));
  state.counters["page_bytes"] = static_cast<double>(page.size());
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_HarmlessTags)->Arg(20000)->Arg(40000)->Arg(80000)->Arg(160000)->Arg(320000)
    ->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

// N distinct images: their addresses de-duplicated and named, then the page
// written again with a link for each (to /dev/null's folder of a temporary file).
void BM_PlanNameAndRewrite(benchmark::State& state) {
  std::string page;
  for (int i = 0; i < state.range(0); ++i) page += "<img src=\"img/p" + std::to_string(i) + ".gif\">";
  const std::string path = std::filesystem::temp_directory_path() / "lumivex-bench-page.html";
  const PageBase base = PageBaseFor("http://shop.test", "http://shop.test/index.html");
  for (auto _ : state) {
    const Sites sites = CollectPageReferences(ScanPage(page), ScanContext{0});
    DownloadPlan plan;
    std::vector<Edit> edits;
    for (const ReferenceSite& site : sites) {
      const PlannedFetch* fetch = plan.Add(site, Text::FromBytesUpToZero(site.written), base);
      if (fetch) edits.push_back({site.value, "indexdata/" + fetch->localName.str()});
    }
    WriteWithEdits(Text(path.c_str()), page, std::move(edits), std::uint64_t{1} << 30);
  }
  std::filesystem::remove(path);
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_PlanNameAndRewrite)->Arg(4000)->Arg(8000)->Arg(16000)->Arg(32000)
    ->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

}  // namespace
}  // namespace lumivex

BENCHMARK_MAIN();
