#include "ui/main_window.h"

#include <QAbstractItemView>
#include <QAction>
#include <QCheckBox>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QCompleter>
#include <QDesktopServices>
#include <QFileDialog>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QResizeEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QShortcut>
#include <QStringListModel>
#include <QUrl>

#include <thread>

#include "grab/names/address.h"
#include "grab/run/save_locations.h"
#include "primitives/files/files.h"
#include "ui/address_input.h"
#include "ui/copies_folder.h"
#include "ui/failure_lines.h"
#include "ui/message_box.h"
#include "ui/status_log_file.h"
#include "ui/text_conversion.h"

namespace lumivex::ui {
namespace {

RunBoxes BoxesOf(const WindowControls& controls) {
  return RunBoxes{controls.pageAddress,   controls.mainPagePath, controls.dataPath, controls.status,
                  controls.progressBar, controls.progressLabel};
}

bool OpenOnDesktop(const QUrl& url) { return QDesktopServices::openUrl(url); }

// Enter, Return or Space: what opens a focused link from the keyboard.
bool IsActivationKey(const QEvent& event) {
  if (event.type() != QEvent::KeyPress) return false;
  const int key = static_cast<const QKeyEvent&>(event).key();
  return key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space;
}

QString DataFolderOf(const QString& mainPagePath) {
  return ToQString(DataPath(DeriveSaveLocations(ToText(mainPagePath))));
}

}  // namespace

MainWindow::MainWindow(RunOptions options, QWidget* parent)
    : QWidget(parent),
      options_(std::move(options)),
      controls_(BuildWindow(*this)),
      runControls_(BoxesOf(controls_)),
      openUrl_(OpenOnDesktop),
      addressHistory_(WindowSettingsFile()) {
  options_.stopRequested = &stopRequested_;
  // The window shows the offline check's counts, never its lists.
  options_.listOfflineAddresses = false;
  CreateSavedCopyActions();
  CreateAddressCompleter();
  KeepChoiceOf(*controls_.useBrowser, WindowSettingsFile(), kBrowserChoice);
  KeepChoiceOf(*controls_.renderedCopy, WindowSettingsFile(), kRenderedCopyChoice);
  KeepChoiceOf(*controls_.updateCopy, WindowSettingsFile(), kUpdateChoice);
  ConnectHandlers();
  new FailureLineColours(controls_.status->document());
  CentreOnScreen();
  job_.defaultPageFolder = DefaultCopiesFolder();
  AssignDefaultSavePath(runControls_, job_);
}

MainWindow::~MainWindow() {
  runControls_.Close();
  if (worker_.joinable()) worker_.join();
}

bool MainWindow::RunInProgress() const { return runInProgress_; }

void MainWindow::SetUrlOpener(UrlOpener opener) { openUrl_ = std::move(opener); }

QStringList MainWindow::OfferedAddresses() const {
  return static_cast<const QStringListModel*>(addressCompleter_->model())->stringList();
}

void MainWindow::CreateAddressCompleter() {
  // Any part of an address finds it: the box starts with "http://", and a
  // person remembers a site by its name rather than by its scheme.
  addressCompleter_ = new QCompleter(new QStringListModel(addressHistory_.Addresses(), this), this);
  addressCompleter_->setObjectName(QStringLiteral("最近的网页地址"));
  addressCompleter_->setCaseSensitivity(Qt::CaseInsensitive);
  addressCompleter_->setFilterMode(Qt::MatchContains);
  addressCompleter_->setMaxVisibleItems(kRememberedAddresses);
  controls_.pageAddress->setCompleter(addressCompleter_);
  controls_.pageAddress->installEventFilter(this);
}

void MainWindow::RememberAddress(const QString& address) {
  addressHistory_.Remember(address);
  static_cast<QStringListModel*>(addressCompleter_->model())->setStringList(addressHistory_.Addresses());
}

void MainWindow::ConnectHandlers() {
  connect(controls_.start, &QPushButton::clicked, this, &MainWindow::StartOrStop);
  connect(new QShortcut(QKeySequence(Qt::Key_Escape), this), &QShortcut::activated, this, &MainWindow::StopRun);
  connect(controls_.pageAddress, &QLineEdit::returnPressed, this, &MainWindow::StartGrab);
  connect(controls_.mainPagePath, &QLineEdit::returnPressed, this, &MainWindow::StartGrab);
  controls_.mainPagePath->installEventFilter(this);
  controls_.dataPath->installEventFilter(this);
  controls_.customProgramsLink->installEventFilter(this);
  connect(controls_.paste, &QPushButton::clicked, this, &MainWindow::PasteAddress);
  connect(controls_.openPage, &QPushButton::clicked, openPage_, &QAction::trigger);
  controls_.status->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(controls_.status, &QWidget::customContextMenuRequested, this, &MainWindow::ShowStatusMenu);
  connect(controls_.browse, &QPushButton::clicked, this, &MainWindow::BrowseMainPagePath);
  connect(controls_.status, &QPlainTextEdit::textChanged, this, &MainWindow::MoveStatusCaretToEnd);
  // Where the person scrolls the log (wheel, scroll bar, its keys) decides
  // whether it follows new lines: only when left at its end.
  QScrollBar* statusScroll = controls_.status->verticalScrollBar();
  connect(statusScroll, &QAbstractSlider::actionTriggered, this,
          [this, statusScroll] { statusAtEnd_ = statusScroll->sliderPosition() >= statusScroll->maximum(); });
  // The box lays new text out after telling of the change, and sets its own
  // scroll position while it does: the scroll to the new end comes after that.
  connect(statusScroll, &QScrollBar::rangeChanged, this, [this, statusScroll] {
    if (!statusAtEnd_) return;
    QMetaObject::invokeMethod(
        this, [statusScroll] { statusScroll->setValue(statusScroll->maximum()); }, Qt::QueuedConnection);
  });
  connect(controls_.customProgramsLink, &QLabel::linkActivated, this,
          [this](const QString& target) { OpenUrl(QUrl(target)); });
  for (QLineEdit* box : {controls_.mainPagePath, controls_.dataPath}) {
    box->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(box, &QWidget::customContextMenuRequested, this,
            [this, box](const QPoint& place) { ShowBoxMenu(box, place); });
  }
}

void MainWindow::CreateSavedCopyActions() {
  openPage_ = new QAction(QStringLiteral("打开网页"), this);
  openPage_->setObjectName(QStringLiteral("打开网页"));
  openDataFolder_ = new QAction(QStringLiteral("打开数据文件夹"), this);
  openDataFolder_->setObjectName(QStringLiteral("打开数据文件夹"));
  // When nothing on the desktop takes the copy, the user is told so rather
  // than left wondering whether the click was seen.
  connect(openPage_, &QAction::triggered, this, [this] {
    if (savedCopy_ && !OpenUrl(QUrl::fromLocalFile(savedCopy_->page))) {
      ShowInformation(QStringLiteral("无法打开网页：没有程序能打开 %1").arg(savedCopy_->page));
    }
  });
  connect(openDataFolder_, &QAction::triggered, this, [this] {
    if (savedCopy_ && !OpenUrl(QUrl::fromLocalFile(savedCopy_->dataFolder))) {
      ShowInformation(QStringLiteral("无法打开数据文件夹：没有程序能打开 %1").arg(savedCopy_->dataFolder));
    }
  });
  ShowSavedCopy(std::nullopt);

  saveStatus_ = new QAction(QStringLiteral("保存运行状态…"), this);
  saveStatus_->setObjectName(QStringLiteral("保存运行状态"));
  saveStatus_->setShortcut(QKeySequence::Save);
  saveStatus_->setShortcutContext(Qt::WindowShortcut);
  addAction(saveStatus_);
  connect(saveStatus_, &QAction::triggered, this, &MainWindow::SaveStatusLog);
}

void MainWindow::SaveStatusLog() {
  QFileDialog dialog(this, QStringLiteral("保存运行状态"), ToQString(RunDirectory()));
  dialog.setObjectName(QStringLiteral("保存运行状态对话框"));
  // The same dialog on every desktop, as the main page path's.
  dialog.setOption(QFileDialog::DontUseNativeDialog, true);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setNameFilters({QStringLiteral("文本文件(*.txt)"), QStringLiteral("所有文件(*)")});
  dialog.setDefaultSuffix(QStringLiteral("txt"));
  dialog.selectFile(QStringLiteral("运行状态.txt"));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  const QString path = dialog.selectedFiles().first();
  if (!WriteStatusLog(path, controls_.status->toPlainText())) {
    ShowInformation(QStringLiteral("无法保存运行状态：%1").arg(path));
  }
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
  // Double-clicking the data path opens the folder of the copy just made;
  // before there is one it selects a word, as in any box.
  if (watched == controls_.dataPath && event->type() == QEvent::MouseButtonDblClick && savedCopy_) {
    openDataFolder_->trigger();
    return true;
  }
  // Down in the address box offers every remembered address, as a combo box would.
  if (watched == controls_.pageAddress && event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Down && !addressCompleter_->popup()->isVisible() &&
      !addressHistory_.Addresses().isEmpty()) {
    addressCompleter_->setCompletionPrefix(QString());
    addressCompleter_->complete();
    return true;
  }
  if (watched == controls_.customProgramsLink && IsActivationKey(*event)) {
    OpenUrl(QUrl(kChatPage));
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

void MainWindow::closeEvent(QCloseEvent* event) {
  if (RunInProgress() && !closeWithoutAsking_ && !ConfirmEndDuringRun()) {
    event->ignore();
    return;
  }
  // From here on a run still in progress no longer reaches the boxes: each of
  // its calls returns at once, so it can neither block the window's end nor
  // write into a box that is going away. It is asked to stop, so that it
  // finishes its copy from what was saved before the program ends.
  if (RunInProgress()) stopRequested_ = true;
  runControls_.Close();
  event->accept();
}

bool MainWindow::ConfirmEndDuringRun() {
  QMessageBox question(QMessageBox::Question, windowTitle(), kEndDuringRunQuestion,
                       QMessageBox::Yes | QMessageBox::No, this);
  question.setObjectName(QStringLiteral("退出确认"));
  // Enter alone must not throw a run away.
  question.setDefaultButton(QMessageBox::No);
  endQuestion_ = &question;
  const int answer = question.exec();
  endQuestion_ = nullptr;
  // A termination signal that came while the question was open ends the
  // program whatever the answer.
  return answer == QMessageBox::Yes || closeWithoutAsking_;
}

void MainWindow::CloseWithoutAsking() {
  closeWithoutAsking_ = true;
  // The close that asked goes on once its question is gone.
  if (endQuestion_ != nullptr) endQuestion_->reject();
  QApplication::closeAllWindows();
}

void MainWindow::StartOrStop() {
  if (RunInProgress()) {
    StopRun();
  } else {
    StartGrab();
  }
}

void MainWindow::StopRun() {
  if (!RunInProgress()) return;
  stopRequested_ = true;
  // Pressed once is enough: the button comes back when the run has ended.
  controls_.start->setEnabled(false);
}

bool MainWindow::WaitForRunEnd(std::chrono::milliseconds longest) {
  const auto giveUp = std::chrono::steady_clock::now() + longest;
  while (!workerReturned_) {
    if (std::chrono::steady_clock::now() >= giveUp) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

void MainWindow::StartGrab() {
  // One run at a time: a second worker would share this job state.
  if (RunInProgress()) return;

  const Text address = WithDefaultScheme(
      WithoutDoubledScheme(TrimSpaces(ToText(controls_.pageAddress->text()))));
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
  // Read here, on the window's thread: the worker reads the options it was started with.
  options_.browser = controls_.useBrowser->isChecked();
  options_.rendered = controls_.renderedCopy->isChecked();
  controls_.pageAddress->setReadOnly(true);
  RememberAddress(ToQString(address));
  StartWorker();
}

void MainWindow::StartWorker() {
  if (worker_.joinable()) worker_.join();
  runInProgress_ = true;
  stopRequested_ = false;
  workerReturned_ = false;
  // A run starts with the log at its end, wherever it was left.
  statusAtEnd_ = true;
  MoveStatusCaretToEnd();
  controls_.status->verticalScrollBar()->setValue(controls_.status->verticalScrollBar()->maximum());
  // The copy the menus offer is the last run's: a new run may overwrite it.
  ShowSavedCopy(std::nullopt);
  ShowRunInProgress(controls_, true);
  options_.update = controls_.updateCopy->isChecked();
  worker_ = std::thread([this] {
    const RunOutcome outcome = RunGrab(runControls_, job_, options_);
    // The outcome travels by value in the queued call, so the window's thread
    // never reads what this thread writes. A window destroyed before the call
    // is delivered drops it: its destructor joins this thread first.
    QMetaObject::invokeMethod(
        this, [this, outcome] { TakeRunOutcome(outcome); }, Qt::QueuedConnection);
    workerReturned_ = true;
  });
}

void MainWindow::TakeRunOutcome(const RunOutcome& outcome) {
  // The worker ends right after posting this call, so this waits for nothing.
  if (worker_.joinable()) worker_.join();
  runInProgress_ = false;
  ShowRunInProgress(controls_, false);
  if (outcome.mainPageSaved) {
    const QString page = ToQString(outcome.mainPagePath);
    ShowSavedCopy(SavedCopy{page, DataFolderOf(page)});
    // Resources left on the network: the copy needs the network to open whole.
    if (outcome.failures > 0) ShowCopyIncomplete(controls_, outcome.failures);
  }
  emit runFinished();
}

void MainWindow::ShowSavedCopy(std::optional<SavedCopy> copy) {
  savedCopy_ = std::move(copy);
  openPage_->setEnabled(savedCopy_.has_value());
  openDataFolder_->setEnabled(savedCopy_.has_value());
  controls_.openPage->setVisible(savedCopy_.has_value());
  if (!savedCopy_) {
    controls_.mainPagePath->setToolTip(QString());
    controls_.dataPath->setToolTip(QString());
    return;
  }
  controls_.mainPagePath->setToolTip(
      QStringLiteral("右键菜单“打开网页”：%1\n“打开数据文件夹”：%2").arg(savedCopy_->page, savedCopy_->dataFolder));
  controls_.dataPath->setToolTip(
      QStringLiteral("双击打开数据文件夹：%1\n右键菜单可打开网页或数据文件夹").arg(savedCopy_->dataFolder));
}

void MainWindow::ShowStatusMenu(const QPoint& place) {
  // The box's own menu (copy, select all …) with the log's saving below.
  std::unique_ptr<QMenu> menu(controls_.status->createStandardContextMenu(place));
  menu->setObjectName(QStringLiteral("运行状态菜单"));
  menu->addSeparator();
  menu->addAction(saveStatus_);
  menu->exec(controls_.status->viewport()->mapToGlobal(place));
}

void MainWindow::ShowBoxMenu(QLineEdit* box, const QPoint& place) {
  // The box's own menu (copy, select all …) with the copy's two actions below.
  std::unique_ptr<QMenu> menu(box->createStandardContextMenu());
  menu->setObjectName(QStringLiteral("保存地址菜单"));
  menu->addSeparator();
  menu->addAction(openPage_);
  menu->addAction(openDataFolder_);
  menu->exec(box->mapToGlobal(place));
}

bool MainWindow::OpenUrl(const QUrl& url) { return openUrl_(url); }

void MainWindow::resizeEvent(QResizeEvent* event) {
  FollowWindowSize(controls_, size());
  QWidget::resizeEvent(event);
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
  // Follows every change, the run's appends and the user's typing alike,
  // while the box shows its end, as a terminal does; scrolled up, it stays
  // where the person put it. The scroll to a grown end follows the layout
  // (see the scroll bar's range in ConnectHandlers).
  if (!statusAtEnd_) return;
  QScrollBar* scroll = controls_.status->verticalScrollBar();
  controls_.status->moveCursor(QTextCursor::End);
  controls_.status->ensureCursorVisible();
  QMetaObject::invokeMethod(
      this, [scroll] { scroll->setValue(scroll->maximum()); }, Qt::QueuedConnection);
}

}  // namespace lumivex::ui
