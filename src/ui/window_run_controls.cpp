#include "ui/window_run_controls.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QSocketNotifier>
#include <QTextCursor>

#include "grab/run/progress_report.h"
#include "ui/text_conversion.h"

namespace lumivex::ui {
namespace {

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

// One call waiting for the window's thread; `finished` is guarded by the
// controls' mutex.
struct WindowRunControls::PendingCall {
  std::function<void()> work;
  bool finished = false;
};

WindowRunControls::WindowRunControls(RunBoxes boxes)
    : boxes_(boxes), windowThread_(std::this_thread::get_id()) {
  wakeFd_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  // Without a way to wake the window's thread, a worker's calls return at
  // once, as after Close(); the window's own calls still act.
  if (wakeFd_ == -1) return;
  wakeNotifier_ = std::make_unique<QSocketNotifier>(wakeFd_, QSocketNotifier::Read);
  QObject::connect(wakeNotifier_.get(), &QSocketNotifier::activated,
                   [this] { RunPendingCalls(); });
}

WindowRunControls::~WindowRunControls() {
  Close();
  wakeNotifier_.reset();
  if (wakeFd_ != -1) ::close(wakeFd_);
}

void WindowRunControls::Close() {
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
    pending_.clear();
  }
  callEnded_.notify_all();
}

bool WindowRunControls::IsClosed() {
  std::lock_guard lock(mutex_);
  return closed_;
}

bool WindowRunControls::RunOnWindowThread(const std::function<void()>& work) {
  if (std::this_thread::get_id() == windowThread_) {
    if (IsClosed()) return false;
    work();
    return true;
  }

  auto call = std::make_shared<PendingCall>();
  call->work = work;
  std::unique_lock lock(mutex_);
  if (closed_ || wakeFd_ == -1) return false;
  pending_.push_back(call);
  const std::uint64_t one = 1;
  // The counter only grows until the window's thread reads it: a write
  // cannot fail short of a broken descriptor.
  [[maybe_unused]] const ssize_t written = ::write(wakeFd_, &one, sizeof one);
  callEnded_.wait(lock, [&] { return call->finished || closed_; });
  return call->finished;
}

void WindowRunControls::RunPendingCalls() {
  std::uint64_t count = 0;
  [[maybe_unused]] const ssize_t read = ::read(wakeFd_, &count, sizeof count);
  for (;;) {
    std::shared_ptr<PendingCall> call;
    {
      std::lock_guard lock(mutex_);
      if (closed_ || pending_.empty()) return;
      call = pending_.front();
      pending_.pop_front();
    }
    // Close() runs on this thread too, so the boxes cannot close while the
    // call runs: a box is written whole or not at all.
    call->work();
    {
      std::lock_guard lock(mutex_);
      call->finished = true;
    }
    callEnded_.notify_all();
  }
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

void WindowRunControls::ReportProgress(const RunProgress& progress) {
  if (boxes_.progressBar == nullptr && boxes_.progressLabel == nullptr) return;
  std::lock_guard lock(mutex_);
  if (closed_) return;
  latestProgress_ = progress;
  if (progressPosted_) return;
  progressPosted_ = true;
  // Queued to the bar: a window that is gone by then takes the call with it.
  QObject* receiver = boxes_.progressBar != nullptr ? static_cast<QObject*>(boxes_.progressBar)
                                                    : static_cast<QObject*>(boxes_.progressLabel);
  QMetaObject::invokeMethod(receiver, [this] { ShowLatestProgress(); }, Qt::QueuedConnection);
}

void WindowRunControls::ShowLatestProgress() {
  RunProgress progress;
  {
    std::lock_guard lock(mutex_);
    progressPosted_ = false;
    if (closed_) return;
    progress = latestProgress_;
  }
  if (boxes_.progressBar != nullptr) {
    boxes_.progressBar->setRange(0, std::max(progress.filesTotal, 1));
    boxes_.progressBar->setValue(progress.filesDone);
  }
  if (boxes_.progressLabel != nullptr) boxes_.progressLabel->setText(ToQString(ProgressText(progress)));
}

}  // namespace lumivex::ui
