// The window's other handlers: paste, the derivation when the main page path
// box loses the focus, the status box's caret and the browse dialog.
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTextCursor>
#include <QTimer>

#include "window_test_support.h"

using lumivex::test::CatchMessage;
using lumivex::test::Control;
using lumivex::test::HandleModal;
using lumivex::test::HeldPage;
using lumivex::test::kRunStepWithinMs;
using lumivex::test::MessageSeen;
using lumivex::test::WindowUnderTest;

namespace {

// Marker value for the data rows: when the clipboard column holds it, the test clears the
// clipboard instead of putting text on it. This gives the last row a clipboard with no text at
// all.
const QString kNoClipboardText = QStringLiteral("<no text>");

// Opens the browse dialog and hands it to `handle`, which must close it.
bool Browse(QWidget& window, const std::function<void(QFileDialog&)>& handle) {
  // Clicking the browse button is what brings up the dialog. HandleModal's result is passed back
  // unchanged, and every caller asserts that it is true.
  return HandleModal(
      [&] { QTest::mouseClick(Control<QPushButton>(window, "主页面保存地址按钮"), Qt::LeftButton); },
      [&](QWidget& modal) {
        // Any modal that is not a file dialog is closed without calling `handle`. The test's own
        // checks then never run, and the stray modal cannot block the test.
        auto* dialog = qobject_cast<QFileDialog*>(&modal);
        if (dialog == nullptr) {
          modal.close();
          return;
        }
        // `handle` must accept or reject the dialog itself. Otherwise it stays open.
        handle(*dialog);
      });
}

// As its OK button does; the dialog's own accept() is not public.
void Accept(QDialog& dialog) { dialog.accept(); }

// Finds the line edit of Qt's own dialog by its object name. The result is null when the dialog
// has no such child.
QLineEdit* FileNameBox(const QFileDialog& dialog) {
  return dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
}

// What the user types into the dialog's file name box.
void TypeFileName(QFileDialog& dialog, const QString& name) {
  // When the box is not found, nothing is typed and the caller's accept goes ahead with the
  // dialog's default name.
  if (QLineEdit* box = FileNameBox(dialog)) box->setText(name);
}

}  // namespace

// Each private slot is a test function run by QTEST_MAIN. A slot ending in _data supplies the rows
// for the slot of the same name without that ending.
class HandlersTest : public QObject {
  Q_OBJECT

 private slots:
  void pasteWritesTrimmedClipboardText_data();
  void pasteWritesTrimmedClipboardText();
  void leavingPathBoxDerivesSaveLocations_data();
  void leavingPathBoxDerivesSaveLocations();
  void statusCaretFollowsEveryChange();
  void statusFollowsNewLinesOnlyAtItsEnd();
  void browseDialogSettings();
  void browseKeepsAcceptedPathAndCancelChangesNothing();
  void browseAddsExtensionAndRequiresExistingFolder();
  void saveStatusLog_data();
  void saveStatusLog();
};

void HandlersTest::pasteWritesTrimmedClipboardText_data() {
  QTest::addColumn<QString>("clipboard");
  QTest::addColumn<QString>("addressAfter");

  QTest::newRow("spaces trimmed") << "  http://a.example/p  " << "http://a.example/p";
  QTest::newRow("full-width spaces trimmed, inner ones kept")
      << QStringLiteral("\u3000http://b.example/a b\u3000") << "http://b.example/a b";
  QTest::newRow("no scheme added on paste") << "c.example" << "c.example";
  // With the clipboard cleared, the paste still replaces the address, leaving the box empty rather
  // than untouched.
  QTest::newRow("no text on the clipboard empties the box") << kNoClipboardText << "";
}

void HandlersTest::pasteWritesTrimmedClipboardText() {
  QFETCH(QString, clipboard);
  QFETCH(QString, addressAfter);
  WindowUnderTest ui;
  // Cleared and set are two separate paths, so a real empty text is never confused with no text.
  if (clipboard == kNoClipboardText) {
    QApplication::clipboard()->clear();
  } else {
    QApplication::clipboard()->setText(clipboard);
  }

  // The button writes the clipboard text into 网页地址. No key press is involved.
  QTest::mouseClick(Control<QPushButton>(*ui.window, "粘贴"), Qt::LeftButton);

  QCOMPARE(ui.Text("网页地址"), addressAfter);
}

void HandlersTest::leavingPathBoxDerivesSaveLocations_data() {
  QTest::addColumn<QString>("mainPagePath");
  QTest::addColumn<QString>("dataPath");

  // The data path is the folder of the main page, plus its base name, plus "data/". For example,
  // "/site/index.html" gives folder "/site/" and base "index", so the result is
  // "/site/indexdata/".
  QTest::newRow("html file") << "/site/index.html" << "/site/indexdata/";
  // The base name stops at the first dot of the file name only. "my.page.htm" gives "my", while a
  // dot in a folder name (next row) is kept.
  QTest::newRow("base name ends at the first dot") << "/site/my.page.htm" << "/site/mydata/";
  QTest::newRow("dot in a folder name") << "/a.b/page.html" << "/a.b/pagedata/";
  QTest::newRow("no folder") << "page.html" << "pagedata/";
  // With nothing in the box, the folder and the base name are both empty, which leaves "data/".
  QTest::newRow("empty") << "" << "data/";
}

void HandlersTest::leavingPathBoxDerivesSaveLocations() {
  QFETCH(QString, mainPagePath);
  QFETCH(QString, dataPath);
  WindowUnderTest ui;
  // Focus is only given to widgets of the active window. Without this wait, hasFocus below would
  // never turn true.
  QVERIFY(QTest::qWaitForWindowActive(ui.window.get()));
  auto* pathBox = Control<QLineEdit>(*ui.window, "主页面保存地址");
  pathBox->setFocus();
  QTRY_VERIFY(pathBox->hasFocus());
  pathBox->setText(mainPagePath);
  // Setting the text alone derives nothing. The data path still shows its start value until the
  // box loses the focus.
  QCOMPARE(ui.Text("数据保存地址"), ui.Home() + "/index0data/");

  // Moving the focus away is what triggers the derivation. QTRY waits because focus changes are
  // delivered through events.
  Control<QPushButton>(*ui.window, "粘贴")->setFocus();
  QTRY_COMPARE(ui.Text("数据保存地址"), dataPath);
}

void HandlersTest::statusCaretFollowsEveryChange() {
  WindowUnderTest ui;
  auto* status = Control<QPlainTextEdit>(*ui.window, "运行状态");
  status->setPlainText(QStringLiteral("first\nsecond"));
  QVERIFY(status->textCursor().atEnd());

  // Of two keys typed in the middle only the first lands there: the change it
  // makes sends the caret to the end.
  QTextCursor middle = status->textCursor();
  // Position 2 lies between "fi" and "rst" of "first".
  middle.setPosition(2);
  status->setTextCursor(middle);
  QTest::keyClicks(status, "xy");

  // The "x" lands at position 2 and the change sends the caret to the end. The "y" is therefore
  // appended after "second".
  QCOMPARE(status->toPlainText(), QStringLiteral("fixrst\nsecondy"));
  QVERIFY(status->textCursor().atEnd());
}

void HandlersTest::statusFollowsNewLinesOnlyAtItsEnd() {
  HeldPage page;
  WindowUnderTest ui;
  auto* status = Control<QPlainTextEdit>(*ui.window, "运行状态");
  QStringList lines;
  // Sixty lines are enough to make the status box scroll. The assertion below requires more than
  // three steps of range.
  for (int line = 1; line <= 60; ++line) lines << QStringLiteral("line %1").arg(line);
  status->setPlainText(lines.join('\n'));
  QScrollBar* scroll = status->verticalScrollBar();
  QVERIFY(scroll->maximum() > 3);
  // After setPlainText the view waits at the bottom, the state a running log is in.
  QTRY_COMPARE(scroll->value(), scroll->maximum());
  // A line as a run appends it: at the end of the text, wherever the caret is.
  const auto append = [status](const QString& text) {
    // This cursor is separate from the widget's caret, so appending does not move the caret
    // itself. A run's output behaves the same way.
    QTextCursor end(status->document());
    end.movePosition(QTextCursor::End);
    end.insertText(text);
  };

  // Scrolled up, the log stays where the person put it.
  scroll->triggerAction(QAbstractSlider::SliderToMinimum);
  // One step down from the top leaves the value strictly between 0 and the maximum, so both
  // "stayed" and "jumped" can be told apart.
  scroll->triggerAction(QAbstractSlider::SliderSingleStepAdd);
  const int readingAt = scroll->value();
  QVERIFY(readingAt > 0 && readingAt < scroll->maximum());
  append(QStringLiteral("\nwhile reading"));
  append(QStringLiteral("\nand more"));
  // The pause gives any queued scrolling a chance to happen before checking that none did.
  QTest::qWait(50);
  QCOMPARE(scroll->value(), readingAt);
  // Back at its end, it follows again.
  scroll->triggerAction(QAbstractSlider::SliderToMaximum);
  const int endBefore = scroll->maximum();
  append(QStringLiteral("\nfollowed"));
  // The range grew, so a value equal to the new maximum proves the view followed the new line.
  QVERIFY(scroll->maximum() > endBefore);
  QTRY_COMPARE(scroll->value(), scroll->maximum());
  QVERIFY(status->textCursor().atEnd());

  // A run starts with the log at its end, wherever it was left.
  scroll->triggerAction(QAbstractSlider::SliderToMinimum);
  Control<QLineEdit>(*ui.window, "网页地址")->setText(QString::fromStdString(page.Url()));
  ui.window->StartGrab();
  // A plain QCOMPARE, not QTRY: StartGrab moves the log to its end before it returns.
  QCOMPARE(scroll->value(), scroll->maximum());
  // Waits until one request has reached the held page, then opens it so the run can finish.
  QTRY_COMPARE_WITH_TIMEOUT(page.Arrived(), 1, kRunStepWithinMs);
  page.Open();
  QTRY_VERIFY_WITH_TIMEOUT(!ui.window->RunInProgress(), kRunStepWithinMs);
  QTRY_COMPARE(scroll->value(), scroll->maximum());
}

void HandlersTest::browseDialogSettings() {
  WindowUnderTest ui;
  const QString before = ui.Text("主页面保存地址");

  const bool opened = Browse(*ui.window, [&](QFileDialog& dialog) {
    QCOMPARE(dialog.windowTitle(), QStringLiteral("选择主页面保存地址"));
    QCOMPARE(dialog.acceptMode(), QFileDialog::AcceptSave);
    QCOMPARE(dialog.nameFilters(), QStringList{QStringLiteral("网页文件(*.html)")});
    QCOMPARE(dialog.selectedNameFilter(), QStringLiteral("网页文件(*.html)"));
    QCOMPARE(dialog.defaultSuffix(), QStringLiteral("html"));
    QVERIFY(!dialog.testOption(QFileDialog::DontConfirmOverwrite));
    QVERIFY(dialog.isModal());
    // Both sides are made canonical, so a home folder reached through a symbolic link still
    // compares equal.
    QCOMPARE(QDir(dialog.directory()).canonicalPath(), QDir(ui.Home()).canonicalPath());
    QVERIFY(FileNameBox(dialog) != nullptr);
    QCOMPARE(FileNameBox(dialog)->text(), QStringLiteral("index.html"));
    // Rejecting must leave the main page path as it was, as the check below shows.
    dialog.reject();
  });

  QVERIFY(opened);
  QCOMPARE(ui.Text("主页面保存地址"), before);
}

void HandlersTest::browseKeepsAcceptedPathAndCancelChangesNothing() {
  WindowUnderTest ui;
  // The folder must exist, because accepting a path in a missing folder is refused (next test).
  QVERIFY(QDir(ui.Home()).mkdir("site"));
  const QString chosen = ui.Home() + "/site/page.html";

  QVERIFY(Browse(*ui.window, [&](QFileDialog& dialog) {
    TypeFileName(dialog, chosen);
    Accept(dialog);
  }));
  QCOMPARE(ui.Text("主页面保存地址"), chosen);
  // Accepting in the dialog derives the data path at once, without any focus change.
  QCOMPARE(ui.Text("数据保存地址"), ui.Home() + "/site/pagedata/");

  Control<QLineEdit>(*ui.window, "主页面保存地址")->setText(ui.Home() + "/typed.html");
  QString shown;
  QVERIFY(Browse(*ui.window, [&](QFileDialog& dialog) {
    // The dialog opens on the last accepted file, not on the text typed into the box since.
    shown = dialog.selectedFiles().value(0);
    dialog.reject();
  }));
  QCOMPARE(shown, chosen);
  QCOMPARE(ui.Text("主页面保存地址"), ui.Home() + "/typed.html");
  // Typing into the box with setText did not derive a new data path, so the old one remains.
  QCOMPARE(ui.Text("数据保存地址"), ui.Home() + "/site/pagedata/");
}

void HandlersTest::browseAddsExtensionAndRequiresExistingFolder() {
  WindowUnderTest ui;
  const QString before = ui.Text("主页面保存地址");
  std::optional<MessageSeen> refusal;
  bool stayedOpen = false;

  QVERIFY(Browse(*ui.window, [&](QFileDialog& dialog) {
    TypeFileName(dialog, ui.Home() + "/missing/page.html");
    // Accepting a path whose folder is missing raises a message box, which CatchMessage records.
    // The dialog stays open.
    refusal = CatchMessage([&] { Accept(dialog); });
    stayedOpen = dialog.isVisible();
    dialog.reject();
  }));
  QVERIFY(refusal.has_value());
  QVERIFY(refusal->text.contains(ui.Home() + "/missing"));
  QVERIFY(stayedOpen);
  QCOMPARE(ui.Text("主页面保存地址"), before);

  QVERIFY(Browse(*ui.window, [&](QFileDialog& dialog) {
    // With no extension typed, the dialog's default suffix adds ".html". The data path then
    // follows as "/plaindata/".
    TypeFileName(dialog, ui.Home() + "/plain");
    Accept(dialog);
  }));
  QCOMPARE(ui.Text("主页面保存地址"), ui.Home() + "/plain.html");
  QCOMPARE(ui.Text("数据保存地址"), ui.Home() + "/plaindata/");
}

void HandlersTest::saveStatusLog_data() {
  QTest::addColumn<QString>("fileName");  // under the program folder
  QTest::addColumn<QString>("message");   // empty: saved without one

  QTest::newRow("saved") << "日志.txt" << "";
  // %1 is replaced by the program folder before comparing.
  QTest::newRow("folder missing") << "missing/日志.txt" << "无法保存运行状态：%1/missing/日志.txt";
}

// Ctrl+S (保存运行状态…) writes the log as the run wrote it: UTF-8, CR LF.
void HandlersTest::saveStatusLog() {
  QFETCH(QString, fileName);
  QFETCH(QString, message);
  WindowUnderTest ui;
  Control<QPlainTextEdit>(*ui.window, "运行状态")
      ->setPlainText(QStringLiteral("开始下载网页\n失败：http://h/a.png（HTTP 404）\n运行完成！"));
  const QString path = ui.Home() + "/" + fileName;

  // The message comes once the dialog is gone, from the same key press.
  QString said;
  QTimer messagePoll;
  // Polls every 20 ms for a message box, records its text and accepts it, so the key press's call
  // chain can finish.
  messagePoll.setInterval(20);
  QObject::connect(&messagePoll, &QTimer::timeout, [&] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      said = box->text();
      box->accept();
    }
  });
  messagePoll.start();
  const bool dialogOpened = HandleModal([&] { QTest::keyClick(ui.window.get(), Qt::Key_S, Qt::ControlModifier); },
                                        [&](QWidget& modal) {
                                          auto* dialog = qobject_cast<QFileDialog*>(&modal);
                                          QVERIFY(dialog != nullptr);
                                          TypeFileName(*dialog, path);
                                          Accept(*dialog);
                                        });
  messagePoll.stop();

  QVERIFY(dialogOpened);
  // An empty message means no box should have appeared, so `said` must stay a null string.
  QCOMPARE(said, message.isEmpty() ? QString() : message.arg(ui.Home()));
  if (message.isEmpty()) {
    QFile saved(path);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    // Each "\n" of the log is written as CR LF and the text is read back as UTF-8.
    QCOMPARE(QString::fromUtf8(saved.readAll()),
             QStringLiteral("开始下载网页\r\n失败：http://h/a.png（HTTP 404）\r\n运行完成！"));
  }
}

// QTEST_MAIN creates the application object and runs every test slot in order.
QTEST_MAIN(HandlersTest)
#include "handlers_test.moc"
