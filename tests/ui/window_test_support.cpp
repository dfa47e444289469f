/*
 * Test helpers for the window tests. HandleModal runs a timer inside the modal's own event loop
 * and hands over the first visible modal widget. CatchMessage builds on it to record a message box
 * and press OK. HeldPage blocks each request for its page on a condition variable until Open() is
 * called. WindowUnderTest shows the main window and waits for it to be exposed.
 */
#include "window_test_support.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>

namespace lumivex::test {

bool HandleModal(const std::function<void()>& action, const std::function<void(QWidget&)>& handle) {
  bool handled = false;
  // Polled from the modal's own event loop: the action returns only once the
  // modal has been closed.
  QTimer poll;
  poll.setInterval(20);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    QWidget* modal = QApplication::activeModalWidget();
    // Only the first visible modal is handed over; once handled is set, later ticks ignore any
    // further modal.
    if (modal == nullptr || !modal->isVisible() || handled) return;
    handled = true;
    // The guard becomes null if the handler deletes the modal, so the check below never touches a
    // freed widget.
    QPointer<QWidget> guard(modal);
    handle(*modal);
    // A handler cut short by a failed check must not leave the test hanging.
    if (guard && guard->isVisible()) guard->close();
  });
  poll.start();
  action();
  poll.stop();
  return handled;
}

std::optional<MessageSeen> CatchMessage(const std::function<void()>& action) {
  std::optional<MessageSeen> seen;
  HandleModal(action, [&](QWidget& modal) {
    auto* box = qobject_cast<QMessageBox*>(&modal);
    // Any other modal is closed and seen stays empty, so the result is nullopt even though a modal
    // opened.
    if (box == nullptr) {
      modal.close();
      return;
    }
    seen = MessageSeen{box->windowTitle(),
                       box->text(),
                       box->icon(),
                       static_cast<int>(box->buttons().size()),
                       box->windowModality() == Qt::ApplicationModal,
                       box->parentWidget() != nullptr};
    if (QAbstractButton* ok = box->button(QMessageBox::Ok)) {
      ok->click();
    } else {
      box->close();
    }
  });
  return seen;
}

HeldPage::HeldPage(std::string body) : body_(std::move(body)) {
  // This runs on the server's thread. It counts the arrival and wakes waiters, then blocks until
  // open_ is set, which holds every request until Open().
  server_.Respond("/held.html", [this](const RecordedRequest&) {
    std::unique_lock lock(mutex_);
    ++arrived_;
    changed_.notify_all();
    changed_.wait(lock, [this] { return open_; });
    return Reply{200, body_, "text/html", {}};
  });
}

// The destructor body runs before any member is destroyed, so blocked handlers are released before
// server_ stops.
HeldPage::~HeldPage() { Open(); }

std::string HeldPage::HostAndPath() const {
  const std::string url = Url();
  return url.substr(url.find("://") + 3);
}

int HeldPage::Arrived() {
  std::lock_guard lock(mutex_);
  return arrived_;
}

void HeldPage::Open() {
  {
    std::lock_guard lock(mutex_);
    open_ = true;
  }
  changed_.notify_all();
}

WindowUnderTest::WindowUnderTest() : window(std::make_unique<ui::MainWindow>(QuickRunOptions())) {
  window->show();
  QApplication::setActiveWindow(window.get());
  if (!QTest::qWaitForWindowExposed(window.get())) qWarning("the window was never exposed");
}

WindowUnderTest::~WindowUnderTest() {
  // A run left over by a failed test must not outlive its program folder.
  window.reset();
}

QString WindowUnderTest::Text(const char* lineEditName) const {
  const auto* box = Control<QLineEdit>(*window, lineEditName);
  // A missing control gives a marker string, so a comparison fails and shows the name.
  return box != nullptr ? box->text() : QStringLiteral("<no control %1>").arg(lineEditName);
}

QString WindowUnderTest::StatusText() const {
  const auto* box = Control<QPlainTextEdit>(*window, "运行状态");
  return box != nullptr ? box->toPlainText() : QString();
}

}  // namespace lumivex::test
