/*
 * Drives PageRequests with hand-built DevTools network events for one session and checks what it
 * keeps. Each event goes through Take in order. requests() then lists the kept requests in order
 * of first sending, with one entry per address. InFlight() and started() count requests by whether
 * an end event has arrived, and those counts include the page's own document, which requests()
 * leaves out. A redirect arrives as a second send under the same requestId.
 */
#include "grab/browse/page_requests.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lumivex {
namespace {

using browser::Event;
using browser::Json;

// The session id that the PageRequests under test is built for. Events carrying any other session
// id are not the page's.
constexpr const char* kPage = "page-session";

// A requestWillBeSent event with the resource type and the initiator type. The initiator defaults
// to "script", and "other" marks requests not made by the page's content.
Event Sent(const std::string& id, const std::string& url, const std::string& type,
           const std::string& initiator = "script", const char* session = kPage) {
  Event event{"Network.requestWillBeSent",
              {{"requestId", id}, {"request", {{"url", url}}}, {"type", type}, {"initiator", {{"type", initiator}}}},
              session};
  return event;
}

// A redirect as the browser reports it: a new send under the same requestId, carrying the
// redirectResponse of the previous hop.
Event Redirected(const std::string& id, const std::string& url) {
  Event event = Sent(id, url, "Script");
  event.params["redirectResponse"] = {{"status", 302}};
  return event;
}

// A loadingFinished or loadingFailed event for `id` in the page's session.
Event Ended(const std::string& method, const std::string& id) { return {method, {{"requestId", id}}, kPage}; }

std::vector<std::string> Urls(const PageRequests& requests) {
  std::vector<std::string> urls;
  for (const RuntimeRequest& request : requests.requests()) urls.emplace_back(request.url.view());
  return urls;
}

TEST(PageRequests, KeepsWhatThePageAskedForOnceEachInOrder) {
  struct Case {
    std::string name;
    std::vector<Event> events;
    std::vector<std::string> kept;
  };
  const std::vector<Case> cases = {
      {"the page's own document is left out, a frame's is kept",
       {Sent("1", "http://h/", "Document", "other"), Sent("2", "http://h/frame.html", "Document", "parser")},
       {"http://h/frame.html"}},
      {"an address asked for twice is kept once",
       {Sent("1", "http://h/", "Document", "other"), Sent("2", "http://h/a.js", "Script"),
        Sent("3", "http://h/a.js", "Script"), Sent("4", "http://h/b.png", "Image")},
       {"http://h/a.js", "http://h/b.png"}},
      {"only web addresses",
       {Sent("1", "http://h/", "Document", "other"), Sent("2", "data:image/png;base64,AA", "Image"),
        Sent("3", "blob:http://h/1", "Fetch"), Sent("4", "https://s/x.css", "Stylesheet")},
       {"https://s/x.css"}},
      {"the browser's own requests and other sessions are not the page's",
       {Sent("1", "http://h/", "Document", "other"), Sent("2", "http://h/favicon.ico", "Other", "other"),
        Sent("3", "http://h/other.js", "Script", "script", "another-session"),
        Sent("4", "http://h/beacon", "Other", "script")},
       {"http://h/beacon"}},
      {"a redirect's target is the engine's to follow",
       {Sent("1", "http://h/", "Document", "other"), Sent("2", "http://h/old.js", "Script"),
        Redirected("2", "http://h/new.js")},
       {"http://h/old.js"}},
  };
  // A fresh PageRequests for each case, so kept addresses do not carry over between cases.
  for (const Case& c : cases) {
    PageRequests requests(kPage);
    for (const Event& event : c.events) requests.Take(event);
    EXPECT_EQ(Urls(requests), c.kept) << c.name;
  }
}

TEST(PageRequests, ReadsTheKindAndWhatIsStillLoading) {
  PageRequests requests(kPage);
  requests.Take(Sent("1", "http://h/", "Document", "other"));
  requests.Take(Sent("2", "http://h/d.json", "XHR"));
  requests.Take(Sent("3", "http://h/e.json", "Fetch"));
  requests.Take(Sent("4", "http://h/s.css", "Stylesheet"));
  requests.Take(Sent("5", "http://h/f.woff2", "Font"));
  EXPECT_EQ(requests.InFlight(), 5u);
  requests.Take(Ended("Network.loadingFinished", "1"));
  requests.Take(Ended("Network.loadingFailed", "2"));
  // Five sends, including the document, then two of them end: 5 - 2 = 3 still loading. A failed
  // load ends a request just as a finished one does.
  EXPECT_EQ(requests.InFlight(), 3u);
  EXPECT_EQ(requests.started(), 5u);
  // XHR and Fetch both read as Data. The document is not in requests(), so four entries remain,
  // and the failed "d.json" is still one of them.
  const std::vector<RuntimeKind> kinds = {RuntimeKind::Data, RuntimeKind::Data, RuntimeKind::Stylesheet,
                                          RuntimeKind::Font};
  ASSERT_EQ(requests.requests().size(), kinds.size());
  for (std::size_t i = 0; i < kinds.size(); ++i) EXPECT_EQ(requests.requests()[i].kind, kinds[i]) << i;
}

}  // namespace
}  // namespace lumivex
