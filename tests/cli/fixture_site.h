// A fixture site (tests/fixtures/site/, tests/fixtures/faithful/), live on
// three local servers: the site of the page (www/), a second site on another
// port (static/) and an HTTPS site with a test certificate authority (secure/).
//
// The fixture texts name the servers by placeholders, since their ports are
// only known when they run: {{SITE}}, {{OTHER}} and {{TLS}} stand for the base
// URLs ("http://127.0.0.1:PORT", no trailing "/"); {{SITE_CAPS}} is the site's
// spelled with its scheme in capitals ("HTTP://..."), the same address. Every
// file is served with its placeholders filled in, and what was sent is kept
// byte for byte. Like a public CDN, every answer lets any origin read it
// (CORS), so fonts, and scripts and stylesheets loaded with `crossorigin`,
// work across the three.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "cli/child_process.h"
#include "support/test_ca.h"
#include "support/test_server.h"

namespace lumivex::test {

enum class Host { Site, Other, Tls };

struct HostRequest {
  Host host;
  std::string path;    // decoded, without the query
  std::string target;  // as on the request line, query kept
};

class FixtureSite {
 public:
  // Starts the three servers on the folders under `fixtureRoot`.
  explicit FixtureSite(const std::string& fixtureRoot);

  // Also known after Stop().
  std::string BaseUrl(Host host) const;
  // `text` with the placeholders replaced by the running servers' base URLs.
  std::string FillIn(std::string text) const;
  // The bytes served for `path` (placeholders filled in); nullptr when the
  // host has no such file.
  const std::string* Served(Host host, std::string_view path) const;
  const std::string& CaFile() const { return authority_.CaFile(); }

  // Answers exactly `target` (path and query as a browser sends them) on
  // `host` with `file` (placeholders filled in) as `contentType`; the same
  // path with any other query stays unanswered (404).
  void ServeExactly(Host host, const std::string& target, const std::string& file, const std::string& contentType);

  // Answers `path` on `host` with a 302 to `location` (placeholders filled in).
  void Redirect(Host host, const std::string& path, const std::string& location);

  // Every request the three servers received, grouped by host.
  std::vector<HostRequest> Requests() const;
  void ClearRequests();
  // Stops all three servers; nothing answers on their ports afterwards.
  void Stop();

 private:
  void ServeFolder(Host host, const std::string& folder);
  TestServer* Server(Host host) const;

  TestCertificateAuthority authority_;
  std::unique_ptr<TestServer> site_, other_, tls_;
  std::map<Host, std::string> baseUrls_;  // kept after Stop()
  std::map<std::pair<Host, std::string>, std::string> served_;
};

// Copies `pageUrl` of a running fixture site with lumivex-cli into
// `pagePath` (pauses off), the program's folder at `home`, trusting the
// site's CA and never an environment proxy; `workFolder` is its current folder.
// `extraArguments` follow the others.
ProgramRun CopyWithCli(const FixtureSite& site, const std::string& pageUrl, const std::string& pagePath,
                       const std::string& home, const std::string& workFolder,
                       const std::vector<std::string>& extraArguments = {});

// `text` with each "%XX" replaced by the byte it stands for.
std::string PercentDecoded(const std::string& text);

}  // namespace lumivex::test
