// The end of the program: closing the window in the middle of a run, in the
// window and as the real program, and the start-up of the real program.
#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTest>

#include <chrono>
#include <string>

#include "support/temp_dir.h"
#include "window_test_support.h"

using lumivex::test::Control;
using lumivex::test::HandleModal;
using lumivex::test::HeldPage;
using lumivex::test::kRunStepWithinMs;
using lumivex::test::TempDir;
using lumivex::test::TestServer;
using lumivex::test::WindowUnderTest;

namespace {

// A program that waited for its stalled fetch would never end before the
// server stops, which is after this: the wait only guards against a hang.
constexpr int kEndWithinMs = kRunStepWithinMs;

// The child program draws offscreen, takes its home from LUMIVEX_HOME, and bypasses any proxy in
// both the lower- and upper-case variable, so it reaches the local test server directly.
QProcessEnvironment ProgramEnvironment(const QString& home) {
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  environment.insert(QStringLiteral("LUMIVEX_HOME"), home);
  environment.insert(QStringLiteral("no_proxy"), QStringLiteral("*"));
  environment.insert(QStringLiteral("NO_PROXY"), QStringLiteral("*"));
  return environment;
}

// Start-up writes the next default file number into this file in the home.
QString CounterFile(const QString& home) { return home + "/默认文件名编号.txt"; }

// What the question seen when closing showed.
struct QuestionSeen {
  // yesAndNoOnly holds only when the standard buttons are exactly Yes and No; noIsDefault when No
  // is the default button.
  QString text;
  bool yesAndNoOnly = false;
  bool noIsDefault = false;
};

QuestionSeen ReadQuestion(const QMessageBox& box) {
  const QMessageBox::StandardButtons buttons = box.standardButtons();
  return QuestionSeen{box.text(), buttons == (QMessageBox::Yes | QMessageBox::No),
                      box.defaultButton() == box.button(QMessageBox::No)};
}

// How the question is answered.
void Answer(QMessageBox& box, const QString& answer, lumivex::ui::MainWindow& window) {
  // "termination signal" calls CloseWithoutAsking while the question is still open, as a signal
  // arriving mid-question would. The other answers click Yes or No.
  if (answer == "termination signal") {
    window.CloseWithoutAsking();
  } else {
    box.button(answer == "yes" ? QMessageBox::Yes : QMessageBox::No)->click();
  }
}

}  // namespace

class WindowCloseTest : public QObject {
  Q_OBJECT

 private slots:
  void closeDuringRunAsksFirst_data();
  void closeDuringRunAsksFirst();
  void closeWithoutRunAsksNothing();
  void programStartsInItsFolderAndEndsOnTerminate();
  void programClosedDuringStalledRunEnds();
  void programClosedDuringRunFinishesItsCopy();
};

void WindowCloseTest::closeDuringRunAsksFirst_data() {
  QTest::addColumn<QString>("answer");
  QTest::addColumn<bool>("windowStays");

  QTest::newRow("no keeps the window and the run") << "no" << true;
  QTest::newRow("yes closes it") << "yes" << false;
  QTest::newRow("a termination signal while asking closes it") << "termination signal" << false;
}

// The page is held, so the run is still in progress when close() asks its question, which each row
// answers differently.
void WindowCloseTest::closeDuringRunAsksFirst() {
  QFETCH(QString, answer);
  QFETCH(bool, windowStays);
  HeldPage page;
  WindowUnderTest ui;
  auto* addressBox = Control<QLineEdit>(*ui.window, "网页地址");
  addressBox->setText(QString::fromStdString(page.Url()));
  ui.window->StartGrab();
  QTRY_COMPARE_WITH_TIMEOUT(page.Arrived(), 1, kRunStepWithinMs);
  const QString statusAtClose = ui.StatusText();
  const QString dataPathAtClose = ui.Text("数据保存地址");

  QuestionSeen seen;
  // HandleModal reports whether a modal appeared during the call. Only a QMessageBox is read and
  // answered; other modals are ignored.
  const bool asked = HandleModal([&] { ui.window->close(); }, [&](QWidget& modal) {
    auto* box = qobject_cast<QMessageBox*>(&modal);
    if (box == nullptr) return;
    seen = ReadQuestion(*box);
    Answer(*box, answer, *ui.window);
  });

  QVERIFY(asked);
  QCOMPARE(seen.text, QStringLiteral("下载尚未完成，确定退出吗？"));
  QVERIFY(seen.yesAndNoOnly);
  QVERIFY(seen.noIsDefault);
  QCOMPARE(ui.window->isVisible(), windowStays);

  // The run goes on to its end; once the window has closed, none of its calls
  // reaches a box any more.
  page.Open();
  // After the window has closed, its status and data path are unchanged and the address box stays
  // read-only, because the run's end no longer updates the boxes.
  QTRY_VERIFY_WITH_TIMEOUT(!ui.window->RunInProgress(), kRunStepWithinMs);
  if (windowStays) {
    QVERIFY(ui.StatusText().endsWith(QStringLiteral("运行完成！")));
    QVERIFY(!addressBox->isReadOnly());
  } else {
    QCOMPARE(ui.StatusText(), statusAtClose);
    QCOMPARE(ui.Text("数据保存地址"), dataPathAtClose);
    QVERIFY(addressBox->isReadOnly());
  }
}

void WindowCloseTest::closeWithoutRunAsksNothing() {
  WindowUnderTest ui;
  // With no run, close() succeeds straight away and no modal appears.
  const bool asked = HandleModal([&] { QVERIFY(ui.window->close()); }, [](QWidget&) {});
  QVERIFY(!asked);
  QVERIFY(!ui.window->isVisible());
}

// The program is started in the system temp folder, but /proc/<pid>/cwd must resolve to the home,
// so it changes its working folder on start. This check relies on Linux's /proc.
void WindowCloseTest::programStartsInItsFolderAndEndsOnTerminate() {
  TempDir home;
  QProcess program;
  program.setProcessEnvironment(ProgramEnvironment(QString::fromStdString(home.path())));
  program.setWorkingDirectory(QDir::tempPath());
  program.start(QStringLiteral(LUMIVEX_WINDOW_PATH), {});
  QVERIFY(program.waitForStarted());

  // The created handler has run once the counter file holds the next number.
  QTRY_VERIFY_WITH_TIMEOUT(QFile(CounterFile(QString::fromStdString(home.path()))).size() > 0,
                           kEndWithinMs);
  const QString workingFolder =
      QFileInfo(QStringLiteral("/proc/%1/cwd").arg(program.processId())).canonicalFilePath();
  QCOMPARE(workingFolder, QDir(QString::fromStdString(home.path())).canonicalPath());
  // "1" means start-up took number 0 for its default path and stored the next number.
  QCOMPARE(QString::fromStdString(home.Read("默认文件名编号.txt")), QStringLiteral("1"));

  program.terminate();
  // terminate() sends SIGTERM, and the program must end normally with code 0 within kEndWithinMs.
  QVERIFY(program.waitForFinished(kEndWithinMs));
  QCOMPARE(program.exitStatus(), QProcess::NormalExit);
  QCOMPARE(program.exitCode(), 0);
}

void WindowCloseTest::programClosedDuringStalledRunEnds() {
  TestServer server;
  // The stalled path never answers. Waiting for one request makes sure the fetch is under way
  // before the signal.
  server.Stall("/stalled.html");
  TempDir home;
  QProcess program;
  program.setProcessEnvironment(ProgramEnvironment(QString::fromStdString(home.path())));
  program.start(QStringLiteral(LUMIVEX_CLOSE_DURING_RUN_APP_PATH),
                {QString::fromStdString(server.Url("/stalled.html"))});
  QVERIFY(program.waitForStarted());
  QTRY_VERIFY_WITH_TIMEOUT(server.RequestCount("/stalled.html") == 1, kEndWithinMs);

  // SIGTERM closes the window as its close box would.
  program.terminate();
  QVERIFY(program.waitForFinished(kEndWithinMs));
  QCOMPARE(program.exitStatus(), QProcess::NormalExit);
  QCOMPARE(program.exitCode(), 0);
  // The fetch was not retried, and no main page was written.
  QCOMPARE(server.RequestCount("/stalled.html"), std::size_t{1});
  QVERIFY(!home.Exists("index0.html"));
}

void WindowCloseTest::programClosedDuringRunFinishesItsCopy() {
  TestServer server;
  server.Serve("/site/page.html", R"(<img src="fast.png"><img src="slow.png">)");
  server.Serve("/site/fast.png", lumivex::test::Reply{200, "fast", "image/png", {}});
  // A minute of picture: the program is closed long before it would come whole.
  server.Drip("/site/slow.png", std::string(600, 'x'), std::chrono::milliseconds(100), "image/png");
  TempDir home;
  QProcess program;
  program.setProcessEnvironment(ProgramEnvironment(QString::fromStdString(home.path())));
  program.start(QStringLiteral(LUMIVEX_CLOSE_DURING_RUN_APP_PATH),
                {QString::fromStdString(server.Url("/site/page.html"))});
  QVERIFY(program.waitForStarted());
  QTRY_VERIFY_WITH_TIMEOUT(server.RequestCount("/site/slow.png") == 1, kEndWithinMs);

  // The close stops the run, which finishes its copy from what was saved.
  program.terminate();
  QVERIFY(program.waitForFinished(kEndWithinMs));
  QCOMPARE(program.exitStatus(), QProcess::NormalExit);
  // The saved copy points fast.png to its local file and leaves slow.png as the server's absolute
  // address.
  QCOMPARE(home.Read("index0.html"), "<img src=\"index0data/sitefast.png\"><img src=\"" +
                                         server.Url("/site/slow.png") + "\">");
  QCOMPARE(home.Read("index0data/sitefast.png"), std::string("fast"));
  // filter() matches ".lumivex-" anywhere in a name, hidden entries included, so an empty list
  // means no staging folder remains.
  QCOMPARE(QDir(QString::fromStdString(home.path()))
               .entryList(QDir::Hidden | QDir::AllEntries | QDir::NoDotAndDotDot)
               .filter(QStringLiteral(".lumivex-")),
           QStringList());
}

QTEST_MAIN(WindowCloseTest)
#include "window_close_test.moc"
