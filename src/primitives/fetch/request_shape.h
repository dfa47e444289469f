// What every fetch sends: "GET <target> HTTP/1.0" with Host, the fixed
// User-Agent, "Accept: */*" and "Connection: Keep-Alive"; redirects followed
// (at most 10) over http and https only.
#pragma once

#include <curl/curl.h>

#include <string>
#include <string_view>

#include "primitives/fetch/curl_handles.h"
#include "primitives/fetch/fetch.h"

namespace lumivex::detail {

inline constexpr long kMaxRedirects = 10;

// Whether the address names a scheme that is fetched at all (http, https);
// anything else is refused before a request is made.
bool IsFetchableAddress(std::string_view url);

// Whether the request line `line` ("Name: value") carries the header `name`
// (letter case ignored).
bool HeaderNameIs(std::string_view line, std::string_view name);

// The extra request headers: ours, then the settings' own (which take the
// place of ours of the same name); the list must outlive the transfer.
CurlList RequestHeaders(const FetchSettings& settings);

// `url` is the address as PrepareUrlForRequest gave it.
void ApplyRequestShape(CURL* curl, const std::string& url, curl_slist* headers, const FetchSettings& settings);

}  // namespace lumivex::detail
