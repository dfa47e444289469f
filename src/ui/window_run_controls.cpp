#include "ui/window_run_controls.h"

#include <memory>

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QThread>

#include "ui/text_conversion.h"

namespace lumivex::ui {
namespace {

// A call posted to the window's thread; `finished` is guarded by the mutex of
// the controls that posted it.
struct PostedCall {
  bool finished = false;
};

// The status box keeps its line ends as CR LF, the way the run writes them: a
// document stores each line end as a paragraph separator, whatever it was.
Text StatusBoxText(const QPlainTextEdit& box) {
  QString text = box.document()->toRawText();
  text.replace(QChar::ParagraphSeparator, QStringLiteral("\r\n"));
  return ToText(text);
}

void AppendToStatusBox(QPlainTextEdit& box, const Text& piece) {
  QTextCursor end(box.document());
  end.movePosition(QTextCursor::End);
  end.insertText(ToQString(piece));
}

}  // namespace

WindowRunControls::WindowRunControls(RunBoxes boxes) : boxes_(boxes) {}

WindowRunControls::~WindowRunControls() { Close(); }

void WindowRunControls::Close() {
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
  }
  callEnded_.notify_all();
}

bool WindowRunControls::IsClosed() {
  std::lock_guard lock(mutex_);
  return closed_;
}

bool WindowRunControls::RunOnWindowThread(const std::function<void()>& work) {
  if (QThread::currentThread() == receiver_.thread()) {
    if (IsClosed()) return false;
    work();
    return true;
  }

  auto call = std::make_shared<PostedCall>();
  QMetaObject::invokeMethod(
      &receiver_,
      [this, call, work] {
        // Close() runs on this thread too, so the boxes cannot close while
        // `work` runs: a box is written whole or not at all.
        if (IsClosed()) return;
        work();
        {
          std::lock_guard lock(mutex_);
          call->finished = true;
        }
        callEnded_.notify_all();
      },
      Qt::QueuedConnection);

  std::unique_lock lock(mutex_);
  callEnded_.wait(lock, [&] { return call->finished || closed_; });
  return call->finished;
}

Text WindowRunControls::ReadOnWindowThread(const std::function<Text()>& work) {
  // Written on the window's thread before `finished` is set under the mutex,
  // read here after the wait saw it under the same mutex.
  Text result;
  if (!RunOnWindowThread([&result, &work] { result = work(); })) return Text();
  return result;
}

Text WindowRunControls::PageAddress() {
  return ReadOnWindowThread([this] { return ToText(boxes_.pageAddress->text()); });
}

void WindowRunControls::SetPageAddressReadOnly(bool readOnly) {
  RunOnWindowThread([this, readOnly] { boxes_.pageAddress->setReadOnly(readOnly); });
}

Text WindowRunControls::MainPagePath() {
  return ReadOnWindowThread([this] { return ToText(boxes_.mainPagePath->text()); });
}

void WindowRunControls::SetMainPagePath(const Text& path) {
  RunOnWindowThread([this, &path] { boxes_.mainPagePath->setText(ToQString(path)); });
}

void WindowRunControls::SetDataPath(const Text& path) {
  RunOnWindowThread([this, &path] { boxes_.dataPath->setText(ToQString(path)); });
}

Text WindowRunControls::StatusText() {
  return ReadOnWindowThread([this] { return StatusBoxText(*boxes_.status); });
}

void WindowRunControls::SetStatusText(const Text& text) {
  RunOnWindowThread([this, &text] { boxes_.status->setPlainText(ToQString(text)); });
}

void WindowRunControls::AppendStatusText(const Text& piece) {
  RunOnWindowThread([this, &piece] { AppendToStatusBox(*boxes_.status, piece); });
}

}  // namespace lumivex::ui
