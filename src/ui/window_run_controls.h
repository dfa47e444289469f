// The four boxes of the window as a run reaches them from its worker thread.
//
// Every call is carried out on the window's thread while the calling thread
// waits, so a read never sees a box half-written and the status box's own
// reaction to a change (caret to the end) runs within the write. A call made on
// the window's thread itself acts at once.
//
// Closing: once Close() has been called, every call returns at once with an
// empty result and changes nothing, and a worker waiting for the window's
// thread is let go. The window closes the boxes before it goes away, so a run
// still in progress never blocks the window's end and never writes into a box
// that is being destroyed.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "grab/run/run_controls.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QSocketNotifier;

namespace lumivex::ui {

struct RunBoxes {
  QLineEdit* pageAddress = nullptr;   // 网页地址
  QLineEdit* mainPagePath = nullptr;  // 主页面保存地址
  QLineEdit* dataPath = nullptr;      // 数据保存地址
  QPlainTextEdit* status = nullptr;   // 运行状态
  QProgressBar* progressBar = nullptr;  // 进度条 (optional)
  QLabel* progressLabel = nullptr;      // 进度 (optional)
};

class WindowRunControls final : public RunControls {
 public:
  // To be made on the window's thread: that is the thread the calls go to.
  explicit WindowRunControls(RunBoxes boxes);
  ~WindowRunControls() override;

  WindowRunControls(const WindowRunControls&) = delete;
  WindowRunControls& operator=(const WindowRunControls&) = delete;

  // On the window's thread: from now on every call returns at once.
  void Close();

  Text PageAddress() override;
  void SetPageAddressReadOnly(bool readOnly) override;
  Text MainPagePath() override;
  void SetMainPagePath(const Text& path) override;
  void SetDataPath(const Text& path) override;
  Text StatusText() override;
  void SetStatusText(const Text& text) override;
  void AppendStatusText(const Text& piece) override;
  // Never waits: the figures are kept and shown when the window's thread
  // next gets to them; reports that come in between replace them.
  void ReportProgress(const RunProgress& progress) override;

 private:
  struct PendingCall;

  // Runs `work` on the window's thread and gives its result; the empty Text
  // once closed.
  Text ReadOnWindowThread(const std::function<Text()>& work);
  // Runs `work` on the window's thread, waiting for it; false when the boxes
  // were closed before it could run. `work` may refer to the caller's locals:
  // it runs only while the caller is still waiting.
  bool RunOnWindowThread(const std::function<void()>& work);
  // On the window's thread, when the wake-up descriptor fires.
  void RunPendingCalls();
  bool IsClosed();
  // On the window's thread: the latest figures into the bar and the label.
  void ShowLatestProgress();

  RunBoxes boxes_;
  std::thread::id windowThread_;

  // The calls cross between the threads only through this queue, under the
  // mutex; the worker wakes the window's thread through an eventfd, so no
  // memory is handed over behind the mutex's back.
  std::mutex mutex_;
  std::condition_variable callEnded_;
  std::deque<std::shared_ptr<PendingCall>> pending_;
  bool closed_ = false;
  RunProgress latestProgress_;   // guarded by mutex_
  bool progressPosted_ = false;  // a call to ShowLatestProgress is on its way

  int wakeFd_ = -1;
  std::unique_ptr<QSocketNotifier> wakeNotifier_;
};

}  // namespace lumivex::ui
