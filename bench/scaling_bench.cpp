// How naming, host choice and import chains grow with their input; each
// benchmark doubles its input four times and fits its growth.
//
//   colliding names: N addresses whose flat names are all one ("pq.gif"),
//                    named by one LocalNames (linear: each name's next number is kept)
//   hosts:           N fetches to N different hosts through the fetch queue,
//                    eight at a time, as the session drives it (N log N)
//   distinct hosts:  N fetches to N different loopback addresses (127.1.x.y)
//                    through a whole FetchSession, as a hostile page would
//                    name them; port 1, where nothing listens, refuses each
//                    at once, so what is measured is the session's and
//                    libcurl's per-host bookkeeping, in CPU time (linear)
//   import chain:    a chain of N stylesheets, each importing the next as
//                    "../d/N.css": planned, named and shown (linear: every
//                    shown line has one length)
#include <benchmark/benchmark.h>

#include <string>

#include "grab/download/download_plan.h"
#include "grab/download/shown_reference.h"
#include "grab/names/local_names.h"
#include "primitives/fetch/fetch_queue.h"
#include "primitives/fetch/fetch_session.h"
#include "support/temp_dir.h"

namespace lumivex {
namespace {

void BM_CollidingNames(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  std::vector<std::string> urls;
  for (int i = 0; i < count; ++i) urls.push_back("http://h/many" + std::to_string(i) + "/p/q.gif");
  for (auto _ : state) {
    LocalNames names;
    for (const std::string& url : urls) benchmark::DoNotOptimize(names.NameFor(url, Text(url.c_str())));
  }
  state.SetComplexityN(count);
}
BENCHMARK(BM_CollidingNames)->Arg(12500)->Arg(25000)->Arg(50000)->Arg(100000)
    ->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

void BM_ManyHosts(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  std::vector<std::string> hosts;
  for (int i = 0; i < count; ++i) hosts.push_back("host" + std::to_string(i) + ".test:80");
  const FetchLimits limits{8, 6};
  for (auto _ : state) {
    detail::FetchQueue queue;
    for (int i = 0; i < count; ++i) queue.Push(static_cast<FetchId>(i), hosts[static_cast<std::size_t>(i)]);
    detail::Clock::time_point now{};
    std::vector<FetchId> inFlight;
    while (queue.Waiting() || queue.InFlight() > 0) {
      while (const std::optional<FetchId> id = queue.TakeStartable(limits, now)) inFlight.push_back(*id);
      benchmark::DoNotOptimize(queue.NextRampAt(limits));
      now += std::chrono::milliseconds(1);
      for (const FetchId id : inFlight) queue.Ended(id, hosts[static_cast<std::size_t>(id)], now);
      inFlight.clear();
    }
  }
  state.SetComplexityN(count);
}
BENCHMARK(BM_ManyHosts)->Arg(7500)->Arg(15000)->Arg(30000)->Arg(60000)
    ->Unit(benchmark::kMillisecond)->Complexity(benchmark::oNLogN);

// The n-th loopback address of the series, 127.1.0.1 on: never 127.0.0.1,
// so no server of this machine that listens on a wildcard address answers.
std::string LoopbackHost(int n) {
  return "127.1." + std::to_string(n / 250) + "." + std::to_string(n % 250 + 1);
}

void BM_DistinctHostsThroughSession(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  std::vector<Text> urls;
  for (int i = 0; i < count; ++i) urls.push_back(Text(("http://" + LoopbackHost(i) + ":1/").c_str()));
  test::TempDir folder;
  FetchSettings settings;
  settings.noProxy = true;
  int refused = 0;
  for (auto _ : state) {
    FetchSession session(FetchLimits{8, 6});
    for (const Text& url : urls) session.Queue(url, Text(folder.path().c_str()), settings);
    refused = 0;
    while (const std::optional<FetchId> id = session.WaitForNext()) {
      refused += session.Take(*id).error == FetchError::CannotConnect;
    }
  }
  if (refused != count) state.SkipWithError("a fetch was not refused: something listens on port 1");
  state.SetComplexityN(count);
}
BENCHMARK(BM_DistinctHostsThroughSession)->Arg(3750)->Arg(7500)->Arg(15000)->Arg(30000)
    ->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Iterations(1)->Complexity(benchmark::oN);

void BM_ImportChain(benchmark::State& state) {
  const int depth = static_cast<int>(state.range(0));
  std::size_t shownBytes = 0;
  for (auto _ : state) {
    DownloadPlan plan;
    ReferenceSite link;
    link.written = "d/0.css";
    link.pass = Pass::Stylesheets;
    PlannedFetch importer = *plan.Add(link, "d/0.css", PageBaseFor("http://h", "http://h/index.html"));
    shownBytes = importer.reference.str().size();
    for (int n = 1; n <= depth; ++n) {
      ReferenceSite import;
      import.written = "../d/" + std::to_string(n) + ".css";
      import.pass = Pass::Stylesheets;
      import.import = true;
      const PageBase base = PageBaseFor("http://h", importer.url);
      importer = *plan.Add(import, ShownFromStylesheet(importer, import.written), base, /*namedByStylesheet=*/true);
      shownBytes += importer.reference.str().size();
    }
  }
  state.counters["shown_bytes"] = static_cast<double>(shownBytes);
  state.SetComplexityN(depth);
}
BENCHMARK(BM_ImportChain)->Arg(2500)->Arg(5000)->Arg(10000)->Arg(20000)
    ->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

}  // namespace
}  // namespace lumivex

BENCHMARK_MAIN();
