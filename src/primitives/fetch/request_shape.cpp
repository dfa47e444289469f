#include "primitives/fetch/request_shape.h"

#include "primitives/fetch/fetch.h"
#include "primitives/fetch/url_encoding.h"
#include "primitives/text/ascii.h"

namespace lumivex::detail {
namespace {

constexpr const char* kAllowedProtocols = "http,https";

}  // namespace

bool IsFetchableAddress(std::string_view url) {
  const std::string scheme = UrlScheme(url);
  return scheme == "http" || scheme == "https";
}

CurlList RequestHeaders(const FetchSettings& settings) {
  CurlList headers;
  const auto append = [&headers](const std::string& line) {
    curl_slist* grown = curl_slist_append(headers.get(), line.c_str());
    if (grown && !headers) headers.reset(grown);
    return grown != nullptr;
  };
  const auto givenByUser = [&settings](std::string_view name) {
    for (const std::string& line : settings.extraHeaders) {
      if (HeaderNameIs(line, name)) return true;
    }
    return false;
  };
  if (!givenByUser("Accept") && !append("Accept: */*")) return nullptr;
  // An HTTP/1.0 request closes its connection after the answer unless it
  // asks otherwise; asking lets the next fetch to the same host skip the
  // connect (and the TLS handshake). Spelled as the browsers of HTTP/1.0
  // days sent it: some servers compare the token letter for letter.
  if (!givenByUser("Connection") && !append("Connection: Keep-Alive")) return nullptr;
  for (const std::string& line : settings.extraHeaders) {
    if (!append(line)) return nullptr;
  }
  return headers;
}

bool HeaderNameIs(std::string_view line, std::string_view name) {
  const std::size_t colon = line.find(':');
  return colon != std::string_view::npos && ascii::EqualsIgnoringCase(line.substr(0, colon), name);
}

void ApplyRequestShape(CURL* curl, const std::string& url, curl_slist* headers, const FetchSettings& settings) {
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
  curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_0));
  curl_easy_setopt(curl, CURLOPT_USERAGENT, settings.userAgent.c_str());
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, kMaxRedirects);
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, kAllowedProtocols);
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, kAllowedProtocols);
  // The body is passed on as the server sent it; BodySink decodes it.
  curl_easy_setopt(curl, CURLOPT_HTTP_CONTENT_DECODING, 0L);
}

}  // namespace lumivex::detail
