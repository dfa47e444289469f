#include "ui/main_window.h"

#include <QClipboard>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QUrl>

#include "grab/names/address.h"
#include "grab/run_driver.h"
#include "grab/save_locations.h"
#include "ui/message_box.h"
#include "ui/text_conversion.h"

namespace lumivex::ui {
namespace {

RunBoxes BoxesOf(const WindowControls& controls) {
  return RunBoxes{controls.pageAddress, controls.mainPagePath, controls.dataPath, controls.status};
}

}  // namespace

MainWindow::MainWindow(RunOptions options, QWidget* parent)
    : QWidget(parent),
      options_(std::move(options)),
      controls_(BuildWindow(*this)),
      runControls_(BoxesOf(controls_)) {
  ConnectHandlers();
  CentreOnScreen();
  AssignDefaultSavePath(runControls_, job_);
}

MainWindow::~MainWindow() {
  runControls_.Close();
  if (worker_.joinable()) worker_.join();
}

bool MainWindow::RunInProgress() const { return runInProgress_; }

void MainWindow::ConnectHandlers() {
  connect(controls_.start, &QPushButton::clicked, this, &MainWindow::StartGrab);
  connect(controls_.pageAddress, &QLineEdit::returnPressed, this, &MainWindow::StartGrab);
  connect(controls_.mainPagePath, &QLineEdit::returnPressed, this, &MainWindow::StartGrab);
  controls_.mainPagePath->installEventFilter(this);
  connect(controls_.paste, &QPushButton::clicked, this, &MainWindow::PasteAddress);
  connect(controls_.browse, &QPushButton::clicked, this, &MainWindow::BrowseMainPagePath);
  connect(controls_.status, &QPlainTextEdit::textChanged, this, &MainWindow::MoveStatusCaretToEnd);
  connect(controls_.customProgramsLink, &QLabel::linkActivated, this,
          [](const QString& target) { QDesktopServices::openUrl(QUrl(target)); });
  connect(this, &MainWindow::runFinished, this, &MainWindow::JoinFinishedWorker);
}

void MainWindow::CentreOnScreen() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return;
  QRect place(QPoint(0, 0), size());
  place.moveCenter(screen->availableGeometry().center());
  move(place.topLeft());
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
  // Leaving the main page path box derives the save locations again, changed
  // or not, so the data path box always shows where the data would go.
  if (watched == controls_.mainPagePath && event->type() == QEvent::FocusOut) {
    DeriveSaveLocations(runControls_, job_);
  }
  return QWidget::eventFilter(watched, event);
}

void MainWindow::closeEvent(QCloseEvent* event) {
  // From here on a run still in progress no longer reaches the boxes: each of
  // its calls returns at once, so it can neither block the window's end nor
  // write into a box that is going away.
  runControls_.Close();
  event->accept();
}

void MainWindow::StartGrab() {
  // One run at a time: a second worker would share this job state.
  if (RunInProgress()) return;

  const Text address = WithDefaultScheme(TrimSpaces(ToText(controls_.pageAddress->text())));
  controls_.pageAddress->setText(ToQString(address));
  if (address.empty() || TextEquals(address, "http://")) {
    ShowInformation(QStringLiteral("请输入欲下载的网页地址！"));
    return;
  }
  if (controls_.mainPagePath->text() == kChooseMainPagePath) {
    ShowInformation(QStringLiteral("请先选择保存地址！"));
    return;
  }
  // Enter in the path box starts a run without leaving it: derive here too, so
  // the page and its data folder come from the same path.
  DeriveSaveLocations(runControls_, job_);
  controls_.pageAddress->setReadOnly(true);
  StartWorker();
}

void MainWindow::StartWorker() {
  JoinFinishedWorker();
  runInProgress_ = true;
  worker_ = std::thread([this] {
    RunGrab(runControls_, job_, options_);
    runInProgress_ = false;
    // Delivered on the window's thread; the destructor joins the worker before
    // the window goes, and a finish not yet delivered goes with it.
    QMetaObject::invokeMethod(this, &MainWindow::runFinished, Qt::QueuedConnection);
  });
}

void MainWindow::JoinFinishedWorker() {
  // The worker ends right after RunGrab returns, so this waits for nothing.
  if (!RunInProgress() && worker_.joinable()) worker_.join();
}

void MainWindow::PasteAddress() {
  // Written even while a run holds the box read-only; no text empties it.
  const QString clipboard = QGuiApplication::clipboard()->text();
  controls_.pageAddress->setText(ToQString(TrimSpaces(ToText(clipboard))));
}

void MainWindow::BrowseMainPagePath() {
  if (!saveDialog_) saveDialog_ = std::make_unique<SavePathDialog>(this);
  const std::optional<QString> chosen = saveDialog_->ChooseMainPagePath();
  if (!chosen) return;
  controls_.mainPagePath->setText(*chosen);
  DeriveSaveLocations(runControls_, job_);
}

void MainWindow::MoveStatusCaretToEnd() {
  // Follows every change, the run's appends and the user's typing alike, so
  // the log always shows its latest line.
  controls_.status->moveCursor(QTextCursor::End);
  controls_.status->ensureCursorVisible();
}

}  // namespace lumivex::ui
