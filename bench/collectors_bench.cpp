// All collectors of a run over a large generated page, pauses off.
//
// The page scales with its argument: N tags (stylesheet links, scripts,
// images, Flash movies, elements with background attributes, plain elements)
// and N / 33 style blocks, about 100 bytes per tag, every reference distinct.
// N = 10000 gives the reference page: about 1 MiB, 10,000 tags, 300 blocks.
#include <benchmark/benchmark.h>

#include <string>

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

void BM_AllCollectors(benchmark::State& state) {
  const Text page = Text::FromBytesUpToZero(GeneratedPage(static_cast<int>(state.range(0))));
  const Text siteRoot = "http://shop.test";
  const Text pageAddress = "http://shop.test/index.html";
  int references = 0;
  for (auto _ : state) {
    Text seenText;
    ScanContext scan{siteRoot, pageAddress, seenText, 0};
    const PageReferences found = CollectPageReferences(page, scan);
    references = found.stylesheets.Count() + found.scripts.Count() + found.images.Count() +
                 found.backgrounds.Count() + found.movies.Count();
  }
  state.counters["page_bytes"] = static_cast<double>(page.Length());
  state.counters["references"] = references;
}
BENCHMARK(BM_AllCollectors)->Arg(2500)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(1);

// The one collector that moves every tag of the page through its tag pass.
void BM_PageBackgrounds(benchmark::State& state) {
  const Text page = Text::FromBytesUpToZero(GeneratedPage(static_cast<int>(state.range(0))));
  const Text siteRoot = "http://shop.test";
  const Text pageAddress = "http://shop.test/index.html";
  for (auto _ : state) {
    Text seenText;
    ScanContext scan{siteRoot, pageAddress, seenText, 0};
    TextList backgrounds;
    CollectPageBackgrounds(page, scan, backgrounds);
  }
}
BENCHMARK(BM_PageBackgrounds)->Arg(2500)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace lumivex

BENCHMARK_MAIN();
