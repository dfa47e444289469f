// The program's one window: the page address, the main page path, the start
// button and the status log of the runs started from it.
#pragma once

#include <atomic>
#include <memory>
#include <thread>

#include <QWidget>

#include "grab/job_state.h"
#include "grab/run_options.h"
#include "ui/save_path_dialog.h"
#include "ui/window_layout.h"
#include "ui/window_run_controls.h"

namespace lumivex::ui {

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

  // From the start of a run by StartGrab until RunGrab has returned.
  bool RunInProgress() const;

 public slots:
  // The start action of 开始下载 and of Enter in the two path boxes: checks
  // the inputs and starts a run on a worker thread. Does nothing while a run
  // is in progress.
  void StartGrab();

 signals:
  // On the window's thread, after a run has returned.
  void runFinished();

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void ConnectHandlers();
  void CentreOnScreen();
  void PasteAddress();
  void BrowseMainPagePath();
  void MoveStatusCaretToEnd();
  void StartWorker();
  void JoinFinishedWorker();

  RunOptions options_;
  WindowControls controls_;
  WindowRunControls runControls_;
  std::unique_ptr<SavePathDialog> saveDialog_;  // made at its first opening
  JobState job_;

  std::thread worker_;
  std::atomic<bool> runInProgress_{false};
};

}  // namespace lumivex::ui
