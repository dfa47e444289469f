#include "primitives/fetch.h"

#include <curl/curl.h>

#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>

#include "primitives/url_encoding.h"

namespace lumivex {
namespace {

constexpr long kMaxRedirects = 10;
constexpr const char* kAllowedProtocols = "http,https";

// libcurl's global state is set up once per process, whichever thread
// fetches first.
void EnsureCurlInitialised() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct CurlEasyDeleter {
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
using CurlEasy = std::unique_ptr<CURL, CurlEasyDeleter>;

struct CurlListDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using CurlList = std::unique_ptr<curl_slist, CurlListDeleter>;

// What the write callback collects during one transfer.
struct Transfer {
  std::string body;
  std::size_t maxBodyBytes = 0;
  bool tooLarge = false;
};

std::size_t CollectBody(char* data, std::size_t size, std::size_t count, void* context) {
  auto* transfer = static_cast<Transfer*>(context);
  const std::size_t length = size * count;
  if (length > transfer->maxBodyBytes - transfer->body.size()) {
    transfer->tooLarge = true;
    return 0;  // anything but `length` aborts the transfer
  }
  transfer->body.append(data, length);
  return length;
}

long WholeSecondsRoundedUp(std::chrono::milliseconds duration) {
  return static_cast<long>((duration.count() + 999) / 1000);
}

std::string EnvironmentValue(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

void ApplyRequestShape(CURL* curl, const std::string& url, curl_slist* headers) {
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
  curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_0));
  curl_easy_setopt(curl, CURLOPT_USERAGENT, kUserAgent);
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, kMaxRedirects);
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, kAllowedProtocols);
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, kAllowedProtocols);
}

void ApplyLimits(CURL* curl, const FetchSettings& settings) {
  // Fetches run on worker threads: no signals for time-outs.
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  if (settings.connectTimeout.count() > 0) {
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(settings.connectTimeout.count()));
  }
  // "Nothing received for this long": under 1 byte a second over the period.
  // libcurl counts the period in whole seconds.
  if (settings.stallTimeout.count() > 0) {
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, WholeSecondsRoundedUp(settings.stallTimeout));
  }
  // Refuses at once a body whose announced length is over the limit; the
  // write callback catches the bodies that announce nothing.
  if (settings.maxBodyBytes > 0) {
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(settings.maxBodyBytes));
  }
  if (settings.noProxy) curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
}

// Debian's libcurl has a built-in CA bundle and ignores the OpenSSL
// environment variables, so they are handed over here.
void ApplyTrustStore(CURL* curl) {
  if (const std::string file = EnvironmentValue("SSL_CERT_FILE"); !file.empty()) {
    curl_easy_setopt(curl, CURLOPT_CAINFO, file.c_str());
  }
  if (const std::string folder = EnvironmentValue("SSL_CERT_DIR"); !folder.empty()) {
    curl_easy_setopt(curl, CURLOPT_CAPATH, folder.c_str());
  }
}

FetchError ClassifyFailure(CURLcode code, const Transfer& transfer, long status) {
  switch (code) {
    case CURLE_OK:
      return FetchError::None;
    case CURLE_URL_MALFORMAT:
      return FetchError::BadUrl;
    case CURLE_UNSUPPORTED_PROTOCOL:
      // Before any answer the address itself was refused; after one, it was a
      // redirect to a scheme other than http or https.
      return status == 0 ? FetchError::BadUrl : FetchError::Other;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
      return FetchError::CannotResolve;
    case CURLE_COULDNT_CONNECT:
      return FetchError::CannotConnect;
    case CURLE_OPERATION_TIMEDOUT:
      return FetchError::TimedOut;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_CRL_BADFILE:
      return FetchError::Tls;
    case CURLE_FILESIZE_EXCEEDED:
      return FetchError::TooLarge;
    case CURLE_WRITE_ERROR:
      return transfer.tooLarge ? FetchError::TooLarge : FetchError::Other;
    default:
      return FetchError::Other;
  }
}

}  // namespace

FetchResult FetchUrl(const Text& url, const FetchSettings& settings) {
  FetchResult result;
  const std::string scheme = detail::UrlScheme(url.view());
  if (scheme != "http" && scheme != "https") {
    result.error = FetchError::BadUrl;
    return result;
  }

  EnsureCurlInitialised();
  CurlEasy curl(curl_easy_init());
  CurlList headers(curl_slist_append(nullptr, "Accept: */*"));
  if (!curl || !headers) {
    result.error = FetchError::Other;
    return result;
  }

  const std::string requestUrl = detail::PrepareUrlForRequest(url.view());
  Transfer transfer;
  transfer.maxBodyBytes = settings.maxBodyBytes;
  ApplyRequestShape(curl.get(), requestUrl, headers.get());
  ApplyLimits(curl.get(), settings);
  ApplyTrustStore(curl.get());
  curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, CollectBody);
  curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &transfer);

  const CURLcode code = curl_easy_perform(curl.get());

  curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &result.status);
  char* effectiveUrl = nullptr;
  curl_easy_getinfo(curl.get(), CURLINFO_EFFECTIVE_URL, &effectiveUrl);
  result.finalUrl = Text(effectiveUrl ? effectiveUrl : requestUrl.c_str());
  result.error = ClassifyFailure(code, transfer, result.status);
  result.body = Bytes(std::move(transfer.body));
  return result;
}

}  // namespace lumivex
