// Many small fetches through one FetchSession from a local server, with the
// server keeping connections open for the next request (the session asks for
// Keep-Alive) and with it closing every connection after one answer: the
// difference is what reusing connections saves. On loopback a new connection
// costs only the connect and, for https, the TLS handshake; over a real
// network each one adds round trips on top.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <memory>
#include <string>

#include "primitives/fetch/fetch_session.h"
#include "primitives/files/files.h"
#include "support/temp_dir.h"
#include "support/test_ca.h"
#include "support/test_server.h"

namespace {

using lumivex::FetchLimits;
using lumivex::FetchSession;
using lumivex::FetchSettings;
using lumivex::Text;

constexpr int kFiles = 60;

struct Servers {
  lumivex::test::TestCertificateAuthority authority;
  // [tls][keepAlive]
  std::unique_ptr<lumivex::test::TestServer> server[2][2];

  Servers() {
    ::setenv("SSL_CERT_FILE", authority.CaFile().c_str(), 1);
    for (int tls = 0; tls < 2; ++tls) {
      for (int keepAlive = 0; keepAlive < 2; ++keepAlive) {
        auto& s = server[tls][keepAlive];
        s = tls ? std::make_unique<lumivex::test::TestServer>(authority)
                : std::make_unique<lumivex::test::TestServer>();
        s->SetKeepAliveMax(keepAlive ? 1000 : 1);
        for (int i = 0; i < kFiles; ++i) s->Serve("/f" + std::to_string(i) + ".css", std::string(2000, 'c'), "text/css");
      }
    }
  }
};

Servers& SharedServers() {
  static Servers servers;
  return servers;
}

// Arguments: https (0/1), server keeps connections (0/1), transfers at once.
void BM_SessionOfSmallFiles(benchmark::State& state) {
  lumivex::test::TestServer& server = *SharedServers().server[state.range(0)][state.range(1)];
  const int atOnce = static_cast<int>(state.range(2));
  lumivex::test::TempDir dir;
  FetchSettings settings;
  settings.noProxy = true;
  for (auto _ : state) {
    FetchSession session(FetchLimits{atOnce, atOnce});
    for (int i = 0; i < kFiles; ++i) {
      session.Queue(Text(server.Url("/f" + std::to_string(i) + ".css").c_str()), Text(dir.path().c_str()), settings);
    }
    while (const auto id = session.WaitForNext()) {
      const lumivex::FetchedFile file = session.Take(*id);
      if (!file.Succeeded()) state.SkipWithError("a fetch failed");
      lumivex::DiscardTemporaryFile(file.temporaryPath);
    }
  }
  state.SetItemsProcessed(state.iterations() * kFiles);
}
BENCHMARK(BM_SessionOfSmallFiles)
    ->ArgNames({"https", "keepAlive", "atOnce"})
    ->ArgsProduct({{0, 1}, {0, 1}, {1, 6}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
