// One browser and the DevTools conversation with it.
//
//   BrowserError error;
//   auto browser = BrowserSession::Launch({}, Clock::now() + 10s, error);
//   if (!browser) ... error.message ...
//   PageOpening opened = OpenPage(*browser, {}, deadline);      // browser_page.h
//   NavigatePage(*browser, opened.page, url, deadline);
//   browser->WaitForEvent(IsEvent("Page.loadEventFired", opened.page), deadline);
//
// Commands are answered in any order and events arrive between the answers;
// while a call waits for its answer the events are kept, in order, for
// NextEvent and WaitForEvent. Every wait has a deadline, and the interruption
// (SetInterruption) is asked at least every 100 ms. A browser that ended,
// closed its pipe or stays silent is an error value (Gone, TimedOut), never a
// hang or an exception. The browser is killed with its process group when the
// session goes (or at Close).
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "primitives/browser/browser_failure.h"
#include "primitives/browser/browser_process.h"
#include "primitives/browser/devtools_pipe.h"

namespace lumivex::browser {

using Json = nlohmann::json;

struct Answer {
  Json result = Json::object();  // the command's "result"
  BrowserError error;
  bool ok() const { return !error.failed(); }
};

struct Event {
  std::string method;              // "Network.requestWillBeSent"
  Json params = Json::object();
  std::string sessionId;           // the attached target's; empty for the browser's own
};

using EventTest = std::function<bool(const Event&)>;

class BrowserSession {
 public:
  // Starts the browser and waits for its first answer (Browser.getVersion)
  // until `startBy`. Null with the reason in `error` when it could not.
  static std::unique_ptr<BrowserSession> Launch(const LaunchSettings& settings, Deadline startBy, BrowserError& error);
  // The same in two steps, so that the browser starts while the caller does
  // other work: Start returns at once with the process started (null with the
  // reason when it could not be), AwaitReady waits for its first answer.
  static std::unique_ptr<BrowserSession> Start(const LaunchSettings& settings, BrowserError& error);
  BrowserError AwaitReady(Deadline startBy);
  ~BrowserSession();
  BrowserSession(const BrowserSession&) = delete;
  BrowserSession& operator=(const BrowserSession&) = delete;

  // Sends `method` with `params` (to the attached target `sessionId`, or to the
  // browser when empty) and waits for its answer.
  Answer Call(const std::string& method, const Json& params, Deadline deadline, const std::string& sessionId = {});
  // The oldest event not yet taken, waiting for one until the deadline.
  std::optional<Event> NextEvent(Deadline deadline, BrowserError* why = nullptr);
  // The oldest event that passes `test`; the events before it stay queued.
  std::optional<Event> WaitForEvent(const EventTest& test, Deadline deadline, BrowserError* why = nullptr);
  // Events already received, without waiting (the queue is emptied).
  std::deque<Event> TakeEvents();

  void SetInterruption(Interruption interrupted) { interrupted_ = std::move(interrupted); }
  // False once the browser ended or its pipe failed.
  bool alive() const { return !dead_.failed(); }
  pid_t pid() const { return process_ ? process_->pid() : -1; }
  const std::string& browserVersion() const { return version_; }
  // Kills the browser now; later calls answer Gone.
  void Close();

 private:
  explicit BrowserSession(std::unique_ptr<BrowserProcess> process);
  // Reads one message and files it: an answer into answers_, an event into events_.
  BrowserError ReceiveOne(Deadline deadline);

  std::unique_ptr<BrowserProcess> process_;
  DevToolsPipe pipe_;
  Interruption interrupted_;
  long nextId_ = 1;
  std::deque<Event> events_;
  std::deque<std::pair<long, Json>> answers_;  // answers not yet taken by their call
  BrowserError dead_;
  std::string version_;
};

// An event test: this method, from this attached target (any when empty).
EventTest IsEvent(std::string method, std::string sessionId = {});

}  // namespace lumivex::browser
