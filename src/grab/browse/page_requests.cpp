#include "grab/browse/page_requests.h"

#include <string_view>

namespace lumivex {
namespace {

std::string StringIn(const browser::Json& object, const char* key) {
  if (!object.is_object()) return "";
  const auto found = object.find(key);
  return found != object.end() && found->is_string() ? found->get<std::string>() : "";
}

bool IsWebAddress(std::string_view url) { return url.starts_with("http://") || url.starts_with("https://"); }

}  // namespace

RuntimeKind RuntimeKindOf(const std::string& resourceType) {
  struct Named {
    std::string_view type;
    RuntimeKind kind;
  };
  static constexpr Named kKinds[] = {
      {"Document", RuntimeKind::Document}, {"Stylesheet", RuntimeKind::Stylesheet},
      {"Script", RuntimeKind::Script},     {"Image", RuntimeKind::Image},
      {"Font", RuntimeKind::Font},         {"Media", RuntimeKind::Media},
      {"XHR", RuntimeKind::Data},          {"Fetch", RuntimeKind::Data},
  };
  for (const Named& named : kKinds) {
    if (named.type == resourceType) return named.kind;
  }
  return RuntimeKind::Other;
}

void PageRequests::Take(const browser::Event& event) {
  if (event.sessionId != sessionId_) return;
  const std::string id = StringIn(event.params, "requestId");
  if (event.method == "Network.loadingFinished" || event.method == "Network.loadingFailed") {
    inFlight_.erase(id);
    return;
  }
  if (event.method != "Network.requestWillBeSent") return;
  ++started_;
  // A redirect is sent again under the same id: the request is still going.
  inFlight_.insert(id);
  const auto request = event.params.find("request");
  if (request == event.params.end()) return;
  const std::string url = StringIn(*request, "url");
  const std::string type = StringIn(event.params, "type");
  // The first document is the page itself, which the run has saved already.
  if (!pageSeen_ && type == "Document") {
    pageSeen_ = true;
    seen_.insert(url);
    return;
  }
  // The browser's own requests (a site's icon it looks for) start from no
  // document: the page did not ask for them.
  const auto initiator = event.params.find("initiator");
  if (type == "Other" && initiator != event.params.end() && StringIn(*initiator, "type") == "other") return;
  // A redirect's target is fetched by the engine when it follows the first address.
  if (event.params.contains("redirectResponse")) return;
  if (!IsWebAddress(url) || !seen_.insert(url).second) return;
  requests_.push_back({Text::FromBytesUpToZero(url), RuntimeKindOf(type)});
}

}  // namespace lumivex
