// What a page did while it loaded in the browser, read from the DevTools
// events it raised: the network requests it made, the loads that failed and
// the script errors it met.
#pragma once

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "primitives/text/text.h"

namespace lumivex {

struct ObservedFailure {
  Text address;  // what was loaded, or the script that raised the error
  Text detail;   // the browser's words: "net::ERR_FILE_NOT_FOUND", "HTTP 404", the error's message
};

// Fed every event of one page's load (Network.*, Runtime.exceptionThrown,
// Log.entryAdded); the other events are passed over.
class PageObservation {
 public:
  void Take(std::string_view method, const nlohmann::json& params);

  // Requests to the network (http, https, ws, wss), in the order they were made.
  const std::vector<Text>& requests() const { return requests_; }
  // Loads that failed or were answered with an error status, network
  // requests that were refused aside (those are `requests`).
  const std::vector<ObservedFailure>& failedLoads() const { return failedLoads_; }
  // Uncaught exceptions and errors the browser logged, network ones aside
  // (those are `failedLoads`).
  const std::vector<ObservedFailure>& scriptErrors() const { return scriptErrors_; }

 private:
  void RequestSent(const nlohmann::json& params);
  void LoadingFailed(const nlohmann::json& params);
  void ResponseReceived(const nlohmann::json& params);
  void ExceptionThrown(const nlohmann::json& params);
  void EntryAdded(const nlohmann::json& params);

  std::map<std::string, std::string> addressOfRequest_;
  std::set<std::string> networkRequestIds_;
  std::vector<Text> requests_;
  std::vector<ObservedFailure> failedLoads_;
  std::vector<ObservedFailure> scriptErrors_;
};

// http, https, ws or wss: an address that leaves the machine's disk.
bool IsNetworkAddress(std::string_view address);

}  // namespace lumivex
