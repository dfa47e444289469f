// Owning holders for libcurl's handles, libcurl's one-time set-up, and
// reading a header of the answer a handle received.
#pragma once

#include <curl/curl.h>

#include <memory>

namespace lumivex::detail {

// libcurl's global state is set up once per process, whichever thread
// fetches first.
void EnsureCurlInitialised();

// The value of the first header called `name` in the last answer `curl`
// received (after redirects, the one whose body is delivered; a redirect's
// headers never stand in for it); null when that answer has none.
const char* LastAnswerHeader(CURL* curl, const char* name);

struct CurlEasyDeleter {
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
using CurlEasy = std::unique_ptr<CURL, CurlEasyDeleter>;

struct CurlMultiDeleter {
  void operator()(CURLM* handle) const { curl_multi_cleanup(handle); }
};
using CurlMulti = std::unique_ptr<CURLM, CurlMultiDeleter>;

struct CurlShareDeleter {
  void operator()(CURLSH* handle) const { curl_share_cleanup(handle); }
};
using CurlShare = std::unique_ptr<CURLSH, CurlShareDeleter>;

struct CurlListDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using CurlList = std::unique_ptr<curl_slist, CurlListDeleter>;

}  // namespace lumivex::detail
