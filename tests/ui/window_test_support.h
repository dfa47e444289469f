// What the window tests share: finding controls by their names, catching the
// modal message box an action opens, a page held back until the test lets it
// go, and the window made for one test in its own program folder.
#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include <QMessageBox>
#include <QString>
#include <QWidget>

#include "grab/run/run_options.h"
#include "support/quick_run.h"
#include "support/scoped_env.h"
#include "support/test_server.h"
#include "ui/main_window.h"

namespace lumivex::test {

// The child of `window` whose object name is the control's name, or null.
template <typename Widget>
Widget* Control(const QWidget& window, const char* name) {
  return window.findChild<Widget*>(QString::fromUtf8(name));
}

// What a message box showed.
struct MessageSeen {
  QString caption;
  QString text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  int buttonCount = 0;
  bool applicationModal = false;
  bool hasOwner = false;
};

// Runs `action`; when it opens a message box, reads it and presses its OK
// button. Nothing when no box opened.
std::optional<MessageSeen> CatchMessage(const std::function<void()>& action);

// Runs `action`; when it opens a modal widget and waits for it, hands that
// widget to `handle`, which should close it (it is closed after `handle` if
// not). False when none opened.
bool HandleModal(const std::function<void()>& action, const std::function<void(QWidget&)>& handle);

// A page that is answered only once the test opens the gate, so that a run can
// be watched while it waits for it.
class HeldPage {
 public:
  explicit HeldPage(std::string body = "<html><body>held</body></html>");
  // Lets every waiting request go before the server stops.
  ~HeldPage();

  std::string Url() const { return server_.Url("/held.html"); }
  // The address without its scheme.
  std::string HostAndPath() const;
  // Requests for the page that have arrived so far, answered or not.
  int Arrived();
  void Open();
  TestServer& server() { return server_; }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool open_ = false;
  int arrived_ = 0;
  std::string body_;
  TestServer server_;
};

// How long a test waits for a run's step before it gives up: a guard against
// a hang on a loaded machine, not a measure of speed.
inline constexpr int kRunStepWithinMs = 30000;

// A window in a fresh program folder, shown: what every window test starts with.
struct WindowUnderTest {
  WindowUnderTest();
  ~WindowUnderTest();

  QString Home() const { return QString::fromStdString(home.path()); }
  QString Text(const char* lineEditName) const;
  QString StatusText() const;

  ScopedHome home;
  std::unique_ptr<ui::MainWindow> window;
};

}  // namespace lumivex::test
