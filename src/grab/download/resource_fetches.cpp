#include "grab/download/resource_fetches.h"

namespace lumivex {

FetchId ResourceFetches::Start(const std::string& key, const Text& url) {
  if (const auto found = started_.find(key); found != started_.end()) return found->second;
  const FetchId id = session_.Queue(url, folder_, settings_);
  started_.emplace(key, id);
  return id;
}

void ResourceFetches::Request(const std::string& key, const Text& url) {
  if (ahead_) Start(key, url);
}

FetchedFile ResourceFetches::Await(const std::string& key, const Text& url) {
  const FetchId id = Start(key, url);
  session_.Prioritise(id);
  while (!session_.Finished(id)) {
    if (!session_.WaitForNext()) break;
  }
  started_.erase(key);
  // An interrupted wait abandons the fetch rather than leave it in flight.
  if (!session_.Finished(id)) session_.Cancel(id);
  return session_.Take(id);
}

FetchedFile ResourceFetches::TakeIfFinished(const std::string& key) {
  const auto found = started_.find(key);
  if (found == started_.end()) {
    FetchedFile never;
    never.error = FetchError::Cancelled;
    return never;
  }
  const FetchId id = found->second;
  started_.erase(found);
  if (!session_.Finished(id)) session_.Cancel(id);
  return session_.Take(id);
}

void ResourceFetches::CancelAll() {
  for (const auto& [key, id] : started_) session_.Cancel(id);
}

}  // namespace lumivex
