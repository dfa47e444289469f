// One HTTP(S) GET, on libcurl.
//
// On the wire: "GET <target> HTTP/1.0", Host, the User-Agent below,
// "Accept: */*" and "Connection: Keep-Alive" (so that a FetchSession may reuse
// the connection for the next fetch to the same host); dot segments removed, the
// fragment never sent, spaces and bytes of 0x80 and above percent-encoded;
// redirects followed (at most 10). The body is returned whatever the status,
// decoded when the server sent it gzip- or deflate-encoded although none was
// offered; the result also says the final status, the address finally
// answered, its Content-Type and, for a failed transfer, why.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

#include "primitives/text/text.h"

namespace lumivex {

inline constexpr const char* kUserAgent = "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)";

struct FetchSettings {
  // Zero or less: libcurl's own limit.
  std::chrono::milliseconds connectTimeout{std::chrono::seconds(30)};
  // A transfer that receives nothing for this long fails with TimedOut. It is
  // checked in whole seconds, rounded up; zero or less turns it off.
  std::chrono::milliseconds stallTimeout{std::chrono::seconds(60)};
  // The decoded body: a larger one fails with TooLarge.
  std::size_t maxBodyBytes = std::size_t{256} << 20;
  // The whole fetch, from its start to its last byte; zero or less: no limit.
  std::chrono::milliseconds deadline{0};
  // Never use an environment proxy (tests talk to loopback).
  bool noProxy = false;
  // The User-Agent sent; kUserAgent unless the user asks otherwise.
  std::string userAgent = kUserAgent;
  // Further request lines, each "Name: value", sent after ours; one that names
  // Accept or Connection takes the place of ours, one naming User-Agent
  // overrides userAgent.
  std::vector<std::string> extraHeaders;
  // False: any certificate is taken (a server of an internal site with its own).
  bool verifyPeer = true;
};

enum class FetchError {
  None,            // the transfer completed (whatever the HTTP status)
  BadUrl,          // empty, no scheme, unsupported scheme or unusable URL: no request made
  CannotResolve,
  CannotConnect,
  TimedOut,
  Tls,             // handshake failed or certificate not trusted
  TooLarge,        // body over maxBodyBytes
  Cancelled,       // ended by the caller (FetchSession::Cancel)
  Other,
  CannotWrite,     // the body could not be written to its file (a full disk, a read-only folder)
};

// A 2xx status that stands for content (possibly empty): not 204 No Content
// nor 205 Reset Content.
inline bool IsSuccessWithContent(long status) {
  return status >= 200 && status < 300 && status != 204 && status != 205;
}

struct FetchResult {
  Bytes body;            // what was received, also for an error status
  long status = 0;       // final HTTP status; 0 when no response
  Text finalUrl;         // the address that answered, after redirects
  Text contentType;      // that answer's Content-Type value as received; empty when none (content_type.h reads it)
  FetchError error = FetchError::None;

  // Transfer completed with a 2xx status other than 204 and 205: an empty 200
  // is an empty file, a 204 or 205 has nothing to save.
  bool Succeeded() const { return error == FetchError::None && IsSuccessWithContent(status); }
};

FetchResult FetchUrl(const Text& url, const FetchSettings& settings = {});

}  // namespace lumivex
