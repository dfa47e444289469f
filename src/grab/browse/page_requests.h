// The requests a page made while it loaded in the browser, read from the
// Network events of its session: one entry per address, in the order asked.
#pragma once

#include <string>
#include <unordered_set>
#include <vector>

#include "grab/run/runtime_record.h"
#include "primitives/browser/browser_session.h"

namespace lumivex {

class PageRequests {
 public:
  explicit PageRequests(std::string sessionId) : sessionId_(std::move(sessionId)) {}

  // Takes in one event; those of other sessions and other methods are passed over.
  void Take(const browser::Event& event);
  // Requests started and not yet finished or failed.
  std::size_t InFlight() const { return inFlight_.size(); }
  // The http(s) addresses asked for, without the page's own document.
  const std::vector<RuntimeRequest>& requests() const { return requests_; }
  // How many requests were started so far (for telling when the page is quiet).
  std::size_t started() const { return started_; }

 private:
  std::string sessionId_;
  std::vector<RuntimeRequest> requests_;
  std::unordered_set<std::string> seen_;
  std::unordered_set<std::string> inFlight_;  // request ids
  std::size_t started_ = 0;
  bool pageSeen_ = false;
};

// The browser's resource type ("Stylesheet", "XHR", "Fetch" …) as the run reads it.
RuntimeKind RuntimeKindOf(const std::string& resourceType);

}  // namespace lumivex
