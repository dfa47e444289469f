// What every fetch sends: "GET <target> HTTP/1.0" with Host, the fixed
// User-Agent, "Accept: */*" and "Connection: Keep-Alive"; redirects followed
// (at most 10) over http and https only.
#pragma once

#include <curl/curl.h>

#include <string>
#include <string_view>

#include "primitives/fetch/curl_handles.h"

namespace lumivex::detail {

inline constexpr long kMaxRedirects = 10;

// Whether the address names a scheme that is fetched at all (http, https);
// anything else is refused before a request is made.
bool IsFetchableAddress(std::string_view url);

// The extra request headers; the list must outlive the transfer.
CurlList RequestHeaders();

// `url` is the address as PrepareUrlForRequest gave it.
void ApplyRequestShape(CURL* curl, const std::string& url, curl_slist* headers);

}  // namespace lumivex::detail
