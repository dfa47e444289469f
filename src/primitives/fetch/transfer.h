// One GET set up on a libcurl easy handle: the request shape, the limits, the
// trusted certificates and a body sink into the given destination. FetchUrl
// runs it with curl_easy_perform, FetchSession on its multi handle; both read
// the outcome the same way.
#pragma once

#include <curl/curl.h>

#include <cstdint>
#include <memory>
#include <string>

#include "primitives/fetch/body_sink.h"
#include "primitives/fetch/curl_handles.h"
#include "primitives/fetch/fetch.h"

namespace lumivex::detail {

struct TransferOutcome {
  long status = 0;       // final HTTP status; 0 when no response
  Text finalUrl;         // the address that answered, after redirects
  Text contentType;      // that answer's Content-Type value; empty when none
  Text etag;             // that answer's ETag and Last-Modified values; empty when none
  Text lastModified;
  FetchError error = FetchError::None;
  std::uint64_t bodyBytes = 0;  // decoded bytes handed to the destination
};

class Transfer {
 public:
  // `destination` (and `budget`, when given) must outlive the transfer.
  Transfer(const Text& url, const FetchSettings& settings, BodyDestination& destination,
           WriteBudget* budget = nullptr);
  Transfer(const Transfer&) = delete;
  Transfer& operator=(const Transfer&) = delete;

  // None when the handle is ready to run; otherwise why no request can be
  // made (BadUrl: not an http or https address; Other: libcurl refused).
  FetchError Refusal() const { return refusal_; }
  CURL* handle() const { return curl_.get(); }

  // Reads what libcurl reports once the transfer has ended with `code`.
  TransferOutcome Conclude(CURLcode code);

 private:
  std::string requestUrl_;
  CurlEasy curl_;
  CurlList headers_;
  std::unique_ptr<BodySink> sink_;
  FetchError refusal_ = FetchError::None;
};

}  // namespace lumivex::detail
