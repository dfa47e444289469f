/*
 * Drives one browser over the DevTools pipe. Start launches the process and wraps its two pipe
 * ends, AwaitReady sends Browser.getVersion to see that it answers, and Call sends numbered
 * commands and waits for the answer with the same id. Every read goes through ReceiveOne, which
 * files answers into answers_ and events into events_, so events that arrive while a call waits
 * stay queued for NextEvent, WaitForEvent and TakeEvents. Once the pipe reports Gone, or Close
 * runs, dead_ holds that error and every later call returns it without touching the pipe.
 */
#include "primitives/browser/browser_session.h"

namespace lumivex::browser {
namespace {

// Compact, with no indentation, and with non-ASCII text left as UTF-8 rather than escaped.
std::string Serialise(const Json& message) {
  // Invalid UTF-8 in a string (an address taken from a page) is replaced, not thrown.
  return message.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// A missing key, a value that is not a string and an input that is not an object all give an empty
// string, so callers test only for emptiness.
std::string StringField(const Json& object, const char* key) {
  if (!object.is_object()) return "";
  const auto found = object.find(key);
  return found != object.end() && found->is_string() ? found->get<std::string>() : "";
}

// The browser's "error" member of an answer, as words.
std::string ErrorMessage(const Json& error) {
  // For example, message "Invalid params" with data "x missing" gives "Invalid params: x missing";
  // data alone gives just the data; neither gives the fixed sentence.
  std::string text = StringField(error, "message");
  const std::string data = StringField(error, "data");
  if (!data.empty()) text += (text.empty() ? "" : ": ") + data;
  return text.empty() ? "the browser refused the command" : text;
}

}  // namespace

// pipe_ reads the fds through process_, which is already set only because process_ is declared
// before pipe_; the process keeps owning the fds.
BrowserSession::BrowserSession(std::unique_ptr<BrowserProcess> process)
    : process_(std::move(process)), pipe_(process_->commandFd(), process_->answerFd()) {}

BrowserSession::~BrowserSession() { Close(); }

std::unique_ptr<BrowserSession> BrowserSession::Start(const LaunchSettings& settings, BrowserError& error) {
  std::unique_ptr<BrowserProcess> process = BrowserProcess::Start(settings, error);
  if (!process) return nullptr;
  return std::unique_ptr<BrowserSession>(new BrowserSession(std::move(process)));
}

// A non-empty version_ means an earlier call succeeded, so nothing is sent again. Stopped stays
// Stopped; any other failure, such as TimedOut or Refused, becomes CannotStart, with the browser's
// last standard-error lines appended.
BrowserError BrowserSession::AwaitReady(Deadline startBy) {
  if (!version_.empty()) return {};
  const Answer version = Call("Browser.getVersion", Json::object(), startBy);
  if (!version.ok()) {
    BrowserError error{
        version.error.failure == BrowserFailure::Stopped ? BrowserFailure::Stopped : BrowserFailure::CannotStart,
        "the browser did not start (" + version.error.message + ")"};
    const std::string log = process_ ? process_->LogTail() : "";
    if (!log.empty()) error.message += ": " + log;
    return error;
  }
  version_ = StringField(version.result, "product");
  // Keeps version_ non-empty so that a later AwaitReady does not ask again.
  if (version_.empty()) version_ = "unknown";
  return {};
}

// On failure the session is destroyed here, and its destructor's Close kills the browser.
std::unique_ptr<BrowserSession> BrowserSession::Launch(const LaunchSettings& settings, Deadline startBy,
                                                       BrowserError& error) {
  std::unique_ptr<BrowserSession> session = Start(settings, error);
  if (!session) return nullptr;
  error = session->AwaitReady(startBy);
  if (error.failed()) return nullptr;
  return session;
}

void BrowserSession::Close() {
  if (process_) process_->Kill();
  // An earlier failure, such as Gone from a broken pipe, is kept rather than replaced.
  if (!dead_.failed()) dead_ = {BrowserFailure::Gone, "the browser was closed"};
}

// Only Gone is stored in dead_; after TimedOut or Stopped a later wait can still read.
BrowserError BrowserSession::ReceiveOne(Deadline deadline) {
  if (dead_.failed()) return dead_;
  std::string text;
  BrowserError error = pipe_.Receive(text, deadline, interrupted_);
  if (error.failure == BrowserFailure::Gone) dead_ = error;
  if (error.failed()) return error;
  // With exceptions off, bad JSON gives a discarded value, which is not an object, so it is
  // dropped as success and the caller reads again.
  Json message = Json::parse(text, nullptr, false);
  if (!message.is_object()) return {};  // not one of ours; nothing to file
  const auto id = message.find("id");
  if (id != message.end() && id->is_number_integer()) {
    answers_.emplace_back(id->get<long>(), std::move(message));
    return {};
  }
  Event event;
  event.method = StringField(message, "method");
  event.sessionId = StringField(message, "sessionId");
  const auto params = message.find("params");
  if (params != message.end() && params->is_object()) event.params = std::move(*params);
  if (!event.method.empty()) events_.push_back(std::move(event));
  return {};
}

Answer BrowserSession::Call(const std::string& method, const Json& params, Deadline deadline,
                            const std::string& sessionId) {
  Answer answer;
  if (dead_.failed()) {
    answer.error = dead_;
    return answer;
  }
  // Ids start at 1 and grow with each call, even when the send then fails.
  const long id = nextId_++;
  Json command = {{"id", id}, {"method", method}, {"params", params.is_object() ? params : Json::object()}};
  if (!sessionId.empty()) command["sessionId"] = sessionId;
  answer.error = pipe_.Send(Serialise(command), deadline, interrupted_);
  if (answer.error.failure == BrowserFailure::Gone) dead_ = answer.error;
  // Ends either at the matching answer or when ReceiveOne fails. For example, a call with id 5
  // that timed out leaves its late answer behind; the call with id 6 drops it and keeps reading
  // until answer 6 arrives.
  while (!answer.error.failed()) {
    // Calls take turns, so an answer to any other id is one whose call already
    // gave up: it is dropped.
    while (!answers_.empty()) {
      auto [answeredId, message] = std::move(answers_.front());
      answers_.pop_front();
      if (answeredId != id) continue;
      const auto error = message.find("error");
      if (error != message.end()) {
        // For example "Page.navigate: " followed by the browser's words; a result that is missing
        // or not an object leaves the empty object.
        answer.error = {BrowserFailure::Refused, method + ": " + ErrorMessage(*error)};
      } else {
        const auto result = message.find("result");
        if (result != message.end() && result->is_object()) answer.result = std::move(*result);
      }
      return answer;
    }
    answer.error = ReceiveOne(deadline);
  }
  return answer;
}

std::optional<Event> BrowserSession::WaitForEvent(const EventTest& test, Deadline deadline, BrowserError* why) {
  std::size_t checked = 0;
  while (true) {
    // checked survives each read, so events already rejected are not tested again; new ones are
    // appended after them.
    for (; checked < events_.size(); ++checked) {
      if (!test || test(events_[checked])) {
        Event event = std::move(events_[checked]);
        events_.erase(events_.begin() + static_cast<std::ptrdiff_t>(checked));
        if (why != nullptr) *why = {};
        return event;
      }
    }
    // The message read may be an answer rather than an event; it stays in answers_ until the next
    // Call drops it.
    const BrowserError error = ReceiveOne(deadline);
    if (error.failed()) {
      if (why != nullptr) *why = error;
      return std::nullopt;
    }
  }
}

std::optional<Event> BrowserSession::NextEvent(Deadline deadline, BrowserError* why) {
  return WaitForEvent(nullptr, deadline, why);
}

std::deque<Event> BrowserSession::TakeEvents() {
  // What the pipe already holds is read without waiting.
  while (!ReceiveOne(Clock::now()).failed()) {
  }
  std::deque<Event> taken;
  taken.swap(events_);
  return taken;
}

EventTest IsEvent(std::string method, std::string sessionId) {
  // Captures copies, so the test can outlive the caller's strings.
  return [method = std::move(method), sessionId = std::move(sessionId)](const Event& event) {
    return event.method == method && (sessionId.empty() || event.sessionId == sessionId);
  };
}

}  // namespace lumivex::browser
