/*
 * Builds the per-host key by parsing the prepared URL with libcurl's URL API and joining the
 * lowered host to the port, which CURLU_DEFAULT_PORT fills in from the scheme when the URL names
 * none.
 */
#include "primitives/fetch/host_key.h"

#include <curl/curl.h>

#include <memory>

#include "primitives/fetch/url_encoding.h"
#include "primitives/text/ascii.h"

namespace lumivex::detail {
namespace {

struct CurlUrlDeleter {
  void operator()(CURLU* handle) const { curl_url_cleanup(handle); }
};

// Gives an empty string when libcurl has no such part, and frees libcurl's own copy after copying
// it.
std::string UrlPart(CURLU* url, CURLUPart part, unsigned int flags) {
  char* value = nullptr;
  if (curl_url_get(url, part, &value, flags) != CURLUE_OK || !value) return {};
  std::string copy(value);
  curl_free(value);
  return copy;
}

}  // namespace

std::string HostKey(std::string_view url) {
  const std::unique_ptr<CURLU, CurlUrlDeleter> parsed(curl_url());
  const std::string prepared = PrepareUrlForRequest(url);
  // A URL that libcurl cannot parse gives an empty key, as does one without a host.
  if (!parsed || curl_url_set(parsed.get(), CURLUPART_URL, prepared.c_str(), 0) != CURLUE_OK) return {};
  const std::string host = UrlPart(parsed.get(), CURLUPART_HOST, 0);
  const std::string port = UrlPart(parsed.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT);
  if (host.empty()) return {};
  return ascii::Lowered(host) + ":" + port;
}

}  // namespace lumivex::detail
