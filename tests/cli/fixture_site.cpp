/*
 * Runs fixture web pages from folders on three local test servers (Site, Other, Tls) for CLI
 * tests, and starts the CLI against them. FixtureSite records each server's base URL first, then
 * serves every fixture file with its {{SITE}}, {{SITE_CAPS}}, {{OTHER}} and {{TLS}} placeholders
 * filled in. It also keeps each served body, keyed by host and decoded path, so tests can compare
 * output with what was sent. Request logs are gathered across all hosts, and Stop destroys the
 * servers. CopyWithCli runs the CLI binary with an isolated home folder and that site's CA file.
 */
#include "cli/fixture_site.h"

#include <cctype>
#include <filesystem>

#include "support/temp_dir.h"

namespace lumivex::test {
namespace {

namespace fs = std::filesystem;

// The lookup uses the last extension and is case-sensitive, so "a.tar.gz" looks up ".gz" and
// "A.HTML" is not matched; both fall back to application/octet-stream.
std::string ContentType(const fs::path& file) {
  static const std::map<std::string, std::string> kTypes = {
      {".html", "text/html; charset=utf-8"}, {".css", "text/css"},
      {".js", "application/javascript"},     {".png", "image/png"},
      {".gif", "image/gif"},                 {".ttf", "font/ttf"},
      {".swf", "application/x-shockwave-flash"},
      {".svg", "image/svg+xml"},             {".ico", "image/x-icon"},
      {".woff", "font/woff"},                {".woff2", "font/woff2"},
      {".eot", "application/vnd.ms-fontobject"},
      {".mjs", "text/javascript"},           {".webmanifest", "application/manifest+json"},
      {".webm", "video/webm"},               {".wav", "audio/wav"},
      {".vtt", "text/vtt"},
      // Legacy server pages: the page's own <meta> names its charset.
      {".asp", "text/html"},                 {".php", "text/html"},
      {".jpg", "image/jpeg"},
  };
  const auto found = kTypes.find(file.extension().string());
  return found == kTypes.end() ? "application/octet-stream" : found->second;
}

std::string ReplaceAll(std::string text, std::string_view from, std::string_view to) {
  // Searching resumes after the inserted text, so a replacement that contains `from` is never
  // rescanned.
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

std::string WithCapitalScheme(std::string url) {
  for (std::size_t at = 0; at < url.find(':'); ++at) url[at] = static_cast<char>(std::toupper(url[at]));
  return url;
}

}  // namespace

std::string PercentDecoded(const std::string& text) {
  std::string decoded;
  for (std::size_t at = 0; at < text.size(); ++at) {
    // A '%' counts only when two hex digits follow it. "a%20b" decodes to "a b", while "%2" or
    // "%zz" is copied as written.
    if (text[at] == '%' && at + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[at + 1])) &&
        std::isxdigit(static_cast<unsigned char>(text[at + 2]))) {
      decoded += static_cast<char>(std::stoi(text.substr(at + 1, 2), nullptr, 16));
      at += 2;
    } else {
      decoded += text[at];
    }
  }
  return decoded;
}

FixtureSite::FixtureSite(const std::string& fixtureRoot)
    : site_(std::make_unique<TestServer>()),
      other_(std::make_unique<TestServer>()),
      tls_(std::make_unique<TestServer>(authority_)) {
  // The base URLs must be stored before any folder is served, because FillIn reads them through
  // baseUrls_.at, which throws for a missing host.
  for (Host host : {Host::Site, Host::Other, Host::Tls}) baseUrls_[host] = Server(host)->BaseUrl();
  ServeFolder(Host::Site, fixtureRoot + "/www");
  ServeFolder(Host::Other, fixtureRoot + "/static");
  ServeFolder(Host::Tls, fixtureRoot + "/secure");
}

TestServer* FixtureSite::Server(Host host) const {
  switch (host) {
    case Host::Site: return site_.get();
    case Host::Other: return other_.get();
    case Host::Tls: return tls_.get();
  }
  return nullptr;
}

std::string FixtureSite::BaseUrl(Host host) const { return baseUrls_.at(host); }

std::string FixtureSite::FillIn(std::string text) const {
  text = ReplaceAll(std::move(text), "{{SITE_CAPS}}", WithCapitalScheme(BaseUrl(Host::Site)));
  text = ReplaceAll(std::move(text), "{{SITE}}", BaseUrl(Host::Site));
  text = ReplaceAll(std::move(text), "{{OTHER}}", BaseUrl(Host::Other));
  return ReplaceAll(std::move(text), "{{TLS}}", BaseUrl(Host::Tls));
}

void FixtureSite::ServeFolder(Host host, const std::string& folder) {
  if (!fs::is_directory(folder)) return;  // a fixture may have no second or HTTPS site
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
    if (!entry.is_regular_file()) continue;
    // Keys use forward slashes and a leading '/', so folder/css/a.css is served as "/css/a.css".
    const std::string path = "/" + fs::relative(entry.path(), folder).generic_string();
    std::string body = FillIn(ReadFileContents(entry.path().string()));
    Server(host)->Serve(path, Reply{200, body, ContentType(entry.path()), {{"Access-Control-Allow-Origin", "*"}}});
    // The stored body is the filled-in text, the same text that was served.
    served_[{host, path}] = std::move(body);
  }
}

void FixtureSite::ServeExactly(Host host, const std::string& target, const std::string& file,
                               const std::string& contentType) {
  std::string body = FillIn(ReadFileContents(file));
  Server(host)->Serve(target, Reply{200, body, contentType, {{"Access-Control-Allow-Origin", "*"}}});
  // The query is dropped and the path is percent-decoded for the served_ key, so "/a%20b.html?x=1"
  // is stored as "/a b.html", while the server gets the raw target.
  std::string path = target.substr(0, target.find('?'));
  served_[{host, PercentDecoded(path)}] = std::move(body);
}

void FixtureSite::Redirect(Host host, const std::string& path, const std::string& location) {
  Server(host)->Redirect(path, FillIn(location));
}

const std::string* FixtureSite::Served(Host host, std::string_view path) const {
  const auto found = served_.find({host, std::string(path)});
  // Returns null for a path that was never served.
  return found == served_.end() ? nullptr : &found->second;
}

std::vector<HostRequest> FixtureSite::Requests() const {
  std::vector<HostRequest> requests;
  for (Host host : {Host::Site, Host::Other, Host::Tls}) {
    // After Stop, the servers are gone and are skipped, so the result is empty. Requests are
    // listed host by host: Site, Other, then Tls.
    if (Server(host) == nullptr) continue;
    for (const RecordedRequest& request : Server(host)->Requests()) {
      requests.push_back({host, request.path, request.target});
    }
  }
  return requests;
}

void FixtureSite::ClearRequests() {
  for (Host host : {Host::Site, Host::Other, Host::Tls}) {
    if (Server(host) != nullptr) Server(host)->ClearRequests();
  }
}

void FixtureSite::Stop() {
  site_.reset();
  other_.reset();
  tls_.reset();
}

ProgramRun CopyWithCli(const FixtureSite& site, const std::string& pageUrl, const std::string& pagePath,
                       const std::string& home, const std::string& workFolder,
                       const std::vector<std::string>& extraArguments) {
  fs::create_directories(home);
  fs::create_directories(fs::path(pagePath).parent_path());
  ProgramSettings settings;
  settings.workingFolder = workFolder;
  // Both spellings of no_proxy are set, and SSL_CERT_FILE points at this site's CA file.
  settings.environment = {{"LUMIVEX_HOME", home},
                          {"SSL_CERT_FILE", site.CaFile()},
                          {"no_proxy", "*"},
                          {"NO_PROXY", "*"}};
  settings.deadline = std::chrono::seconds(60);
  std::vector<std::string> arguments = {pageUrl, "-o", pagePath, "--scan-pause", "0"};
  // Extra arguments go after the fixed ones, so they come last on the command line.
  arguments.insert(arguments.end(), extraArguments.begin(), extraArguments.end());
  return RunProgram(LUMIVEX_CLI_PATH, arguments, settings);
}

}  // namespace lumivex::test
