#include "primitives/fetch/curl_share_pool.h"

namespace lumivex::detail {

CurlSharePool::~CurlSharePool() {
  // Shares no longer taking hosts were closed when their last transfer
  // returned them; the taking one goes with taking_.
  for (auto& [share, transfers] : lent_) {
    if (share != taking_.get()) curl_share_cleanup(share);
  }
}

bool CurlSharePool::OpenNewShare() {
  CurlShare share(curl_share_init());
  if (!share) return false;
  // One thread drives every transfer of the session, so the shared caches
  // need no lock callbacks.
  curl_share_setopt(share.get(), CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
  curl_share_setopt(share.get(), CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
  if (CURLSH* previous = taking_.release()) {
    // No transfer uses it any more: it would only hold memory.
    if (lent_[previous] == 0) {
      lent_.erase(previous);
      curl_share_cleanup(previous);
    }
  }
  taking_ = std::move(share);
  lent_.emplace(taking_.get(), 0);
  hostsOfTaking_.clear();
  return true;
}

CURLSH* CurlSharePool::Lend(const std::string& host) {
  const bool newHost = !hostsOfTaking_.contains(host);
  if ((!taking_ || (newHost && hostsOfTaking_.size() >= kHostsPerShare)) && !OpenNewShare()) return nullptr;
  hostsOfTaking_.insert(host);
  ++lent_[taking_.get()];
  return taking_.get();
}

void CurlSharePool::Return(CURLSH* share) {
  const auto found = lent_.find(share);
  if (found == lent_.end()) return;
  if (--found->second > 0 || share == taking_.get()) return;
  lent_.erase(found);
  curl_share_cleanup(share);
}

}  // namespace lumivex::detail
