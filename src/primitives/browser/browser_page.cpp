/*
 * Drives page targets of a browser session over the DevTools protocol. OpenPage reuses an
 * unattached about:blank page or creates one, attaches in flat mode to get a sessionId, and then
 * sends its setup commands in order. NavigatePage and EvaluateInPage pass that sessionId, while
 * the target-level calls (list, create, close) go without one. OpenSparePage creates a background
 * blank page that a later OpenPage finds through UnusedBlankPage. Failures come back as
 * BrowserError values, never as exceptions.
 */
#include "primitives/browser/browser_page.h"

namespace lumivex::browser {
namespace {

std::string Trimmed(const std::string& text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

std::string StringAt(const Json& object, const char* key) {
  const auto found = object.find(key);
  // A missing key and a value that is not a string both give "", so callers treat absence and the
  // wrong type alike.
  return found != object.end() && found->is_string() ? found->get<std::string>() : "";
}

}  // namespace

Json HeaderObject(const std::vector<std::string>& lines) {
  Json headers = Json::object();
  for (const std::string& line : lines) {
    const std::size_t colon = line.find(':');
    // Lines without a colon are dropped, and only the first colon splits, so "X-A: b:c" gives the
    // name X-A and the value b:c. A name given twice keeps its last value.
    if (colon == std::string::npos) continue;
    const std::string name = Trimmed(line.substr(0, colon));
    if (!name.empty()) headers[name] = Trimmed(line.substr(colon + 1));
  }
  return headers;
}

namespace {

// The blank page the browser started with, while nobody is attached to it:
// its renderer is running already, where a new target would start one (a
// second or so). Empty when there is none.
std::string UnusedBlankPage(BrowserSession& browser, Deadline deadline) {
  const Answer targets = browser.Call("Target.getTargets", Json::object(), deadline);
  const auto infos = targets.result.find("targetInfos");
  // A failed call, or an answer with no targetInfos array, counts as no spare page, so OpenPage
  // falls back to creating one.
  if (!targets.ok() || infos == targets.result.end() || !infos->is_array()) return "";
  for (const Json& info : *infos) {
    if (!info.is_object() || StringAt(info, "type") != "page" || StringAt(info, "url") != "about:blank") continue;
    const auto attached = info.find("attached");
    // A page whose attached flag is missing or not a boolean is taken as free.
    if (attached != info.end() && attached->is_boolean() && attached->get<bool>()) continue;
    return StringAt(info, "targetId");
  }
  return "";
}

}  // namespace

PageOpening OpenPage(BrowserSession& browser, const PageSettings& settings, Deadline deadline) {
  PageOpening opening;
  opening.page.targetId = UnusedBlankPage(browser, deadline);
  if (opening.page.targetId.empty()) {
    // The size is the page's emulated one below: createTarget takes a size for new windows only.
    const Answer created = browser.Call("Target.createTarget", {{"url", "about:blank"}}, deadline);
    if (!created.ok()) {
      opening.error = created.error;
      return opening;
    }
    opening.page.targetId = StringAt(created.result, "targetId");
  }
  const Answer attached =
      browser.Call("Target.attachToTarget", {{"targetId", opening.page.targetId}, {"flatten", true}}, deadline);
  if (!attached.ok()) {
    opening.error = attached.error;
    return opening;
  }
  opening.page.sessionId = StringAt(attached.result, "sessionId");

  struct Step {
    const char* method;
    Json params;
  };
  std::vector<Step> steps = {
      {"Page.enable", Json::object()},
      // A page opened behind another (a spare) is brought in front, so that
      // it runs as a page being looked at: timers at full speed, frames drawn.
      {"Page.bringToFront", Json::object()},
      {"Network.enable", Json::object()},
      {"Runtime.enable", Json::object()},
      {"Network.setBypassServiceWorker", {{"bypass", true}}},
      {"Emulation.setDeviceMetricsOverride",
       {{"width", settings.width}, {"height", settings.height}, {"deviceScaleFactor", 1}, {"mobile", false}}},
  };
  if (!settings.userAgent.empty()) steps.push_back({"Network.setUserAgentOverride", {{"userAgent", settings.userAgent}}});
  if (!settings.extraHeaders.empty())
    steps.push_back({"Network.setExtraHTTPHeaders", {{"headers", HeaderObject(settings.extraHeaders)}}});
  if (settings.acceptAnyCertificate) steps.push_back({"Security.setIgnoreCertificateErrors", {{"ignore", true}}});
  // Steps run in list order, and the first refused one ends the opening; the target is then
  // already attached and its ids stay in opening.page.
  for (const Step& step : steps) {
    const Answer answer = browser.Call(step.method, step.params, deadline, opening.page.sessionId);
    if (!answer.ok()) {
      opening.error = answer.error;
      return opening;
    }
  }
  return opening;
}

BrowserError OpenSparePage(BrowserSession& browser, Deadline deadline) {
  // Opened behind: a page opened in front would put the one being visited
  // behind it, where its timers are slowed and its frames not drawn.
  return browser.Call("Target.createTarget", {{"url", "about:blank"}, {"background", true}}, deadline).error;
}

BrowserError NavigatePage(BrowserSession& browser, const BrowserPage& page, const std::string& url,
                          Deadline deadline) {
  const Answer answer = browser.Call("Page.navigate", {{"url", url}}, deadline, page.sessionId);
  if (!answer.ok()) return answer.error;
  const std::string refused = StringAt(answer.result, "errorText");
  // Page.navigate can succeed as a call yet report errorText for an address it cannot load; that
  // becomes Refused, with the URL in front of the reason.
  if (!refused.empty()) return {BrowserFailure::Refused, url + ": " + refused};
  return {};
}

Answer EvaluateInPage(BrowserSession& browser, const BrowserPage& page, const std::string& expression,
                      Deadline deadline) {
  Answer answer = browser.Call(
      "Runtime.evaluate", {{"expression", expression}, {"returnByValue", true}, {"awaitPromise", true}}, deadline,
      page.sessionId);
  if (!answer.ok()) return answer;
  const auto thrown = answer.result.find("exceptionDetails");
  // When the page's script throws, the exception's description, if present, replaces the shorter
  // summary text.
  if (thrown != answer.result.end() && thrown->is_object()) {
    std::string text = StringAt(*thrown, "text");
    const auto exception = thrown->find("exception");
    if (exception != thrown->end() && exception->is_object()) {
      const std::string description = StringAt(*exception, "description");
      if (!description.empty()) text = description;
    }
    answer.error = {BrowserFailure::Refused, "the page's script threw: " + text};
    return answer;
  }
  const auto result = answer.result.find("result");
  Json value = nullptr;
  if (result != answer.result.end() && result->is_object() && result->contains("value")) value = (*result)["value"];
  // The result is replaced by a single "value" entry, which is null when the evaluation gave no
  // value.
  answer.result = {{"value", std::move(value)}};
  return answer;
}

BrowserError ClosePage(BrowserSession& browser, const BrowserPage& page, Deadline deadline) {
  return browser.Call("Target.closeTarget", {{"targetId", page.targetId}}, deadline).error;
}

}  // namespace lumivex::browser
