// The browser check's reading of DevTools events and its comparison of the
// copy with the original: what counts as a failed load, a network request and
// a script error, what the original did as well, and the lines of the log.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "grab/browse/copy_check_findings.h"

namespace lumivex {
namespace {

using nlohmann::json;

// One DevTools event: its method name and its params as JSON text, which Observed parses.
struct Event {
  std::string method;
  std::string params;  // JSON
};

// Feeds the events to Take one at a time in the given order, as a browser session would deliver
// them.
PageObservation Observed(const std::vector<Event>& events) {
  PageObservation observation;
  for (const Event& event : events) observation.Take(event.method, json::parse(event.params));
  return observation;
}

// A load of `url` as request `id` that ends in `failure` ("": it finished).
std::vector<Event> Load(const std::string& id, const std::string& url, const std::string& failure = "") {
  // Ids, URLs and failure texts are spliced into the JSON unescaped, so they must hold no quote or
  // backslash.
  std::vector<Event> events = {
      {"Network.requestWillBeSent", R"({"requestId":")" + id + R"(","request":{"url":")" + url + R"("}})"}};
  if (failure.empty()) {
    events.push_back({"Network.loadingFinished", R"({"requestId":")" + id + R"("})"});
  } else {
    events.push_back(
        {"Network.loadingFailed", R"({"requestId":")" + id + R"(","errorText":")" + failure + R"("})"});
  }
  return events;
}

// Joins the parts end to end, keeping their order.
std::vector<Event> Joined(std::initializer_list<std::vector<Event>> parts) {
  std::vector<Event> all;
  for (const std::vector<Event>& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// The copy's own page address. In the script-error case, an exception that carries no url is
// reported against it.
constexpr const char* kCopy = "file:///copies/index.html";

struct Case {
  const char* name;
  std::vector<Event> original;
  std::vector<Event> copy;
  std::vector<std::string> lines;  // the count line, then the listed findings
};

std::vector<Case> Cases() {
  // The original loads its page and stylesheet from the loopback address. Both finish, so this
  // gives no failures to match against.
  const std::vector<Event> originalLoads =
      Joined({Load("1", "http://127.0.0.1:1/index.html"), Load("2", "http://127.0.0.1:1/app.css")});
  // In the redirect case, request "7" is sent twice and is listed once, under its first URL. In
  // the gone.png case, the copy's two failed loads of the same file give one line. In the
  // script-error case, the copy's TypeError has the same description as the original's and is left
  // out. The security log entry counts with its own url, while the network-source entry and the
  // warning do not.
  return {
      {"a copy that loads only its own files",
       originalLoads,
       Joined({Load("1", kCopy), Load("2", "file:///copies/index_files/app.css")}),
       {"浏览器检查：加载失败 0 个，联网请求 0 个，脚本错误 0 个"}},
      {"a refused network request is a request, not a failed load",
       originalLoads,
       Joined({Load("1", kCopy), Load("2", "https://cdn.example/lib.js", "net::ERR_BLOCKED_BY_CLIENT")}),
       {"浏览器检查：加载失败 0 个，联网请求 1 个，脚本错误 0 个", "失败：https://cdn.example/lib.js（联网请求）"}},
      {"a redirected request counts once, a web socket counts",
       {},
       Joined({Load("1", kCopy),
               {{"Network.requestWillBeSent", R"({"requestId":"7","request":{"url":"http://a.example/x"}})"},
                {"Network.requestWillBeSent", R"({"requestId":"7","request":{"url":"http://b.example/x"}})"},
                {"Network.webSocketCreated", R"({"requestId":"8","url":"wss://live.example/feed"})"}}}),
       {"浏览器检查：加载失败 0 个，联网请求 2 个，脚本错误 0 个", "失败：http://a.example/x（联网请求）",
        "失败：wss://live.example/feed（联网请求）"}},
      {"a file the copy lacks is a failed load",
       originalLoads,
       Joined({Load("1", kCopy), Load("2", "file:///copies/index_files/pic-x81.png", "net::ERR_FILE_NOT_FOUND")}),
       {"浏览器检查：加载失败 1 个，联网请求 0 个，脚本错误 0 个",
        "失败：file:///copies/index_files/pic-x81.png（加载失败：net::ERR_FILE_NOT_FOUND）"}},
      {"a file that failed in the original too is no finding, once",
       Joined({Load("1", "http://127.0.0.1:1/index.html"),
               {{"Network.requestWillBeSent", R"({"requestId":"3","request":{"url":"http://127.0.0.1:1/img/gone.png"}})"},
                {"Network.responseReceived",
                 R"({"requestId":"3","response":{"url":"http://127.0.0.1:1/img/gone.png?v=2","status":404}})"}}}),
       Joined({Load("1", kCopy), Load("2", "file:///copies/index_files/gone.png", "net::ERR_FILE_NOT_FOUND"),
               Load("3", "file:///copies/index_files/gone.png", "net::ERR_FILE_NOT_FOUND")}),
       {"浏览器检查：加载失败 1 个，联网请求 0 个，脚本错误 0 个",
        "失败：file:///copies/index_files/gone.png（加载失败：net::ERR_FILE_NOT_FOUND）"}},
      {"script errors: only the copy's own count, the browser's network entries aside",
       {{"Runtime.exceptionThrown",
         R"({"exceptionDetails":{"text":"Uncaught","url":"http://127.0.0.1:1/app.js",
             "exception":{"description":"TypeError: late is not a function\n    at app.js:3"}}})"}},
       {{"Runtime.exceptionThrown",
         R"({"exceptionDetails":{"text":"Uncaught","url":"file:///copies/index_files/app.js",
             "exception":{"description":"TypeError: late is not a function\n    at app.js:3"}}})"},
        {"Runtime.exceptionThrown",
         R"({"exceptionDetails":{"text":"Uncaught ReferenceError: route is not defined"}})"},
        {"Log.entryAdded", R"({"entry":{"level":"error","source":"security","text":"Blocked a frame","url":"file:///copies/f.html"}})"},
        {"Log.entryAdded", R"({"entry":{"level":"error","source":"network","text":"Failed to load resource"}})"},
        {"Log.entryAdded", R"({"entry":{"level":"warning","source":"javascript","text":"deprecated"}})"}},
       {"浏览器检查：加载失败 0 个，联网请求 0 个，脚本错误 2 个",
        "失败：file:///copies/index.html（脚本错误：Uncaught ReferenceError: route is not defined）",
        "失败：file:///copies/f.html（脚本错误：Blocked a frame）"}},
  };
}

TEST(CopyCheckFindings, ReportsWhatOnlyTheCopyDid) {
  // The expected lines are the count line followed by the listed findings, built here in that same
  // order.
  for (const Case& c : Cases()) {
    const CopyCheckFindings findings = CompareWithOriginal(Observed(c.original), Observed(c.copy), kCopy);
    std::vector<std::string> lines = {CopyCheckLine(findings).str()};
    for (const Text& line : CopyCheckListLines(findings)) lines.push_back(line.str());
    EXPECT_EQ(lines, c.lines) << c.name;
    // Clean() must hold exactly when no finding line follows the count line.
    EXPECT_EQ(findings.Clean(), c.lines.size() == 1) << c.name;
  }
}

// Past twenty findings the list ends with their number, as the failure list does.
TEST(CopyCheckFindings, ListsTheFirstTwentyThenTheNumber) {
  std::vector<Event> copy;
  std::vector<std::string> urls;
  for (int i = 0; i < 25; ++i) urls.push_back("http://far.example/" + std::to_string(i));
  // Twenty-five distinct addresses, each blocked by the client, so each counts as a network
  // request finding.
  for (int i = 0; i < 25; ++i) {
    const std::vector<Event> load = Load(std::to_string(i), urls[i], "net::ERR_BLOCKED_BY_CLIENT");
    copy.insert(copy.end(), load.begin(), load.end());
  }
  const std::vector<Text> lines = CopyCheckListLines(CompareWithOriginal(Observed({}), Observed(copy), kCopy));
  // Twenty finding lines plus one closing total: 21. lines[19] is the twentieth finding, which is
  // address 19, and lines[20] holds the total of 25.
  ASSERT_EQ(lines.size(), 21u);
  EXPECT_EQ(lines[19].str(), "失败：http://far.example/19（联网请求）");
  EXPECT_EQ(lines[20].str(), "……共 25 个");
}

}  // namespace
}  // namespace lumivex
