// The program's one window: the page address, the main page path, the start
// button and the status log of the runs started from it.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

#include <QString>
#include <QWidget>

#include "grab/run/job_state.h"
#include "grab/run_driver.h"
#include "grab/run/run_options.h"
#include "ui/address_history.h"
#include "ui/window_choice.h"
#include "ui/save_path_dialog.h"
#include "ui/window_layout.h"
#include "ui/window_run_controls.h"

class QAction;
class QCompleter;
class QLineEdit;
class QMessageBox;
class QUrl;

namespace lumivex::ui {

// Hands an address to the desktop (a browser, a file manager); false when
// nothing took it. The window's default is QDesktopServices::openUrl.
using UrlOpener = std::function<bool(const QUrl&)>;

// The question asked when the window is closed during a run.
inline const QString kEndDuringRunQuestion = QStringLiteral("下载尚未完成，确定退出吗？");

class MainWindow : public QWidget {
  Q_OBJECT

 public:
  // The created handler runs here: the main page path box gets the next
  // numbered default path.
  explicit MainWindow(RunOptions options = {}, QWidget* parent = nullptr);
  // Waits for a run still in progress; its calls to the boxes return at once
  // by then, so only a fetch in flight is waited for. The program itself never
  // gets here during a run: it ends first (see RunWindowProgram).
  ~MainWindow() override;

  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;

  // From the start of a run by StartGrab until the window has taken the run's
  // outcome, on its own thread, after RunGrab returned.
  bool RunInProgress() const;

  // Replaces what opens the link, the saved page and the data folder.
  void SetUrlOpener(UrlOpener opener);

  // The addresses 网页地址 offers, the latest first.
  QStringList OfferedAddresses() const;

  // 保存运行状态…: asks where, then writes the status log there (UTF-8, CR LF
  // line ends); says so in a message box when it cannot be written.
  void SaveStatusLog();

  // For a termination signal: closes every window of the program, an open
  // dialog or question included, and this window's close asks nothing.
  void CloseWithoutAsking();

  // Asks the run in progress to stop (停止 and Escape): it fetches nothing
  // more and finishes the copy from what was saved. Nothing without a run.
  void StopRun();
  // After the window has closed during a run (which asks it to stop): waits
  // up to `longest` for the run to finish its copy; false when it did not.
  bool WaitForRunEnd(std::chrono::milliseconds longest);

 public slots:
  // The start action of 开始下载 and of Enter in the two path boxes: checks
  // the inputs and starts a run on a worker thread. Does nothing while a run
  // is in progress.
  void StartGrab();

 signals:
  // On the window's thread, after a run has returned and its outcome is shown.
  void runFinished();

 protected:
  // During a run, asks kEndDuringRunQuestion first; No keeps the window.
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  // The status box takes what the window gains; see FollowWindowSize.
  void resizeEvent(QResizeEvent* event) override;

 private:
  // The copy of the last run, when that run saved its page.
  struct SavedCopy {
    QString page;
    QString dataFolder;
  };

  void ConnectHandlers();
  void CreateSavedCopyActions();
  void CentreOnScreen();
  void PasteAddress();
  void BrowseMainPagePath();
  void MoveStatusCaretToEnd();
  void StartOrStop();
  void StartWorker();
  void TakeRunOutcome(const RunOutcome& outcome);
  void ShowSavedCopy(std::optional<SavedCopy> copy);
  void ShowBoxMenu(QLineEdit* box, const QPoint& place);
  void ShowStatusMenu(const QPoint& place);
  void CreateAddressCompleter();
  void RememberAddress(const QString& address);
  // False when nothing on the desktop took it.
  bool OpenUrl(const QUrl& url);
  bool ConfirmEndDuringRun();

  RunOptions options_;
  WindowControls controls_;
  WindowRunControls runControls_;
  std::unique_ptr<SavePathDialog> saveDialog_;  // made at its first opening
  JobState job_;
  UrlOpener openUrl_;

  std::optional<SavedCopy> savedCopy_;
  QAction* openPage_ = nullptr;        // 打开网页
  QAction* openDataFolder_ = nullptr;  // 打开数据文件夹
  QAction* saveStatus_ = nullptr;      // 保存运行状态…

  AddressHistory addressHistory_;
  QCompleter* addressCompleter_ = nullptr;

  QMessageBox* endQuestion_ = nullptr;  // while kEndDuringRunQuestion is open
  bool closeWithoutAsking_ = false;

  std::thread worker_;
  std::atomic<bool> runInProgress_{false};
  // Read by the worker's run through RunOptions::stopRequested.
  std::atomic<bool> stopRequested_{false};
  std::atomic<bool> workerReturned_{true};
  // The status box was left at its end by the person: new lines are followed.
  bool statusAtEnd_ = true;
};

}  // namespace lumivex::ui
