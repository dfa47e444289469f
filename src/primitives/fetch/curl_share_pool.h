// The libcurl shares (one DNS cache and one TLS session cache each) that a
// session's transfers use, each share serving a bounded number of hosts.
//
// libcurl walks a share's whole DNS cache on every transfer to drop old
// entries, and keeps that cache in a hash of a few buckets, so one share
// for every host makes a page that names thousands of hosts cost time in the
// square of their number. Here a share takes new hosts until it has served
// kHostsPerShare of them; the next host opens a fresh share. A host keeps
// the share it got for as long as that share takes new hosts, so on a page
// of fewer hosts than that every address is resolved once and every TLS
// session resumed as before; a share that takes no more hosts is closed once
// no transfer uses it.
#pragma once

#include <curl/curl.h>

#include <cstddef>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "primitives/fetch/curl_handles.h"

namespace lumivex::detail {

inline constexpr std::size_t kHostsPerShare = 256;

class CurlSharePool {
 public:
  CurlSharePool() = default;
  ~CurlSharePool();  // closes every share: the transfers lent one must be gone
  CurlSharePool(const CurlSharePool&) = delete;
  CurlSharePool& operator=(const CurlSharePool&) = delete;

  // The share for a transfer to `host` (as HostKey gives it); null when
  // libcurl cannot make one (the transfer then runs without a share).
  CURLSH* Lend(const std::string& host);
  // The transfer that was lent `share` has ended and its handle is gone.
  void Return(CURLSH* share);

  // Shares open now (the one taking hosts and those still in use).
  std::size_t OpenShares() const { return lent_.size(); }

 private:
  bool OpenNewShare();

  CurlShare taking_;                            // the share that takes new hosts
  std::unordered_set<std::string> hostsOfTaking_;  // the hosts it has served
  std::unordered_map<CURLSH*, int> lent_;       // each open share: transfers using it
};

}  // namespace lumivex::detail
