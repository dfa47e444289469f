#include "primitives/fetch/request_shape.h"

#include "primitives/fetch/fetch.h"
#include "primitives/fetch/url_encoding.h"

namespace lumivex::detail {
namespace {

constexpr const char* kAllowedProtocols = "http,https";

}  // namespace

bool IsFetchableAddress(std::string_view url) {
  const std::string scheme = UrlScheme(url);
  return scheme == "http" || scheme == "https";
}

CurlList RequestHeaders() {
  CurlList headers(curl_slist_append(nullptr, "Accept: */*"));
  if (!headers) return headers;
  // An HTTP/1.0 request closes its connection after the answer unless it
  // asks otherwise; asking lets the next fetch to the same host skip the
  // connect (and the TLS handshake). Spelled as the browsers of HTTP/1.0
  // days sent it: some servers compare the token letter for letter.
  if (!curl_slist_append(headers.get(), "Connection: Keep-Alive")) return nullptr;
  return headers;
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
  // The body is passed on as the server sent it; BodySink decodes it.
  curl_easy_setopt(curl, CURLOPT_HTTP_CONTENT_DECODING, 0L);
}

}  // namespace lumivex::detail
