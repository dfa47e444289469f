/*
 * Builds a PageObservation from the DevTools events of one page load: Take dispatches by method
 * name, and private handlers fill three lists. Request ids link the events, since a failure names
 * only the id; addressOfRequest_ maps every id to its latest address, and networkRequestIds_ marks
 * those that went to the network so that their failures stay out of failedLoads. A WebSocket's
 * creation is reshaped into a request event so that it is counted the same way. JSON fields that
 * are missing or of the wrong type read as empty strings or an empty object.
 */
#include "grab/browse/page_observation.h"

#include <nlohmann/json.hpp>

#include "primitives/text/ascii.h"

namespace lumivex {
namespace {

using nlohmann::json;

std::string StringAt(const json& object, const char* key) {
  const auto found = object.find(key);
  return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

// Returns a reference to one static empty object when the key is absent, so callers can chain
// lookups without copies or checks.
const json& ObjectAt(const json& object, const char* key) {
  static const json empty = json::object();
  const auto found = object.find(key);
  return found != object.end() && found->is_object() ? *found : empty;
}

// The first line of an exception's description ("TypeError: x is not a
// function"), else the browser's summary ("Uncaught").
std::string ExceptionMessage(const json& details) {
  std::string message = StringAt(ObjectAt(details, "exception"), "description");
  if (message.empty()) message = StringAt(details, "text");
  const std::size_t lineEnd = message.find('\n');
  return lineEnd == std::string::npos ? message : message.substr(0, lineEnd);
}

ObservedFailure Failure(std::string_view address, std::string_view detail) {
  return {Text::FromBytesUpToZero(address), Text::FromBytesUpToZero(detail)};
}

}  // namespace

bool IsNetworkAddress(std::string_view address) {
  // Prefix match ignoring case, so "HTTPS:" counts; "file:", "data:" and "blob:" do not.
  for (const char* scheme : {"http:", "https:", "ws:", "wss:"}) {
    if (ascii::StartsWithIgnoringCase(address, scheme)) return true;
  }
  return false;
}

void PageObservation::Take(std::string_view method, const json& params) {
  if (method == "Network.requestWillBeSent") RequestSent(params);
  else if (method == "Network.webSocketCreated") RequestSent({{"requestId", StringAt(params, "requestId")},
                                                              {"request", {{"url", StringAt(params, "url")}}}});
  else if (method == "Network.loadingFailed") LoadingFailed(params);
  else if (method == "Network.responseReceived") ResponseReceived(params);
  else if (method == "Runtime.exceptionThrown") ExceptionThrown(params);
  else if (method == "Log.entryAdded") EntryAdded(params);
}

void PageObservation::RequestSent(const json& params) {
  const std::string id = StringAt(params, "requestId");
  const std::string address = StringAt(ObjectAt(params, "request"), "url");
  // A redirect is sent again under the same id: one request, counted once.
  const bool redirected = addressOfRequest_.count(id) != 0;
  addressOfRequest_[id] = address;
  // The address is recorded before this test so that a local load's later failure can still name
  // it.
  if (!IsNetworkAddress(address)) return;
  networkRequestIds_.insert(id);
  if (!redirected) requests_.push_back(Text::FromBytesUpToZero(address));
}

void PageObservation::LoadingFailed(const json& params) {
  const std::string id = StringAt(params, "requestId");
  // A refused network request is already in requests_, so its failure is not counted again.
  if (networkRequestIds_.count(id) != 0) return;
  const auto address = addressOfRequest_.find(id);
  failedLoads_.push_back(Failure(address == addressOfRequest_.end() ? std::string() : address->second,
                                 StringAt(params, "errorText")));
}

void PageObservation::ResponseReceived(const json& params) {
  const json& response = ObjectAt(params, "response");
  const auto status = response.find("status");
  // Only statuses of 400 and above count; a missing or non-numeric status is passed over. Example:
  // 404 gives the detail "HTTP 404".
  if (status == response.end() || !status->is_number() || status->get<double>() < 400) return;
  failedLoads_.push_back(
      Failure(StringAt(response, "url"), "HTTP " + std::to_string(static_cast<int>(status->get<double>()))));
}

void PageObservation::ExceptionThrown(const json& params) {
  const json& details = ObjectAt(params, "exceptionDetails");
  scriptErrors_.push_back(Failure(StringAt(details, "url"), ExceptionMessage(details)));
}

void PageObservation::EntryAdded(const json& params) {
  const json& entry = ObjectAt(params, "entry");
  // Network entries repeat a failed load, which is counted as such.
  if (StringAt(entry, "level") != "error" || StringAt(entry, "source") == "network") return;
  scriptErrors_.push_back(Failure(StringAt(entry, "url"), StringAt(entry, "text")));
}

}  // namespace lumivex
