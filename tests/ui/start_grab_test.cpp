// The start action: its checks and messages, the address written back, and a
// run on its worker thread as the window shows it.
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

#include "window_test_support.h"

using lumivex::test::CatchMessage;
using lumivex::test::Control;
using lumivex::test::HeldPage;
using lumivex::test::kRunStepWithinMs;
using lumivex::test::MessageSeen;
using lumivex::test::TestServer;
using lumivex::test::WindowUnderTest;

namespace {

// The refusal rows compare the shown message to these two texts exactly.
const QString kNoAddress = QStringLiteral("请输入欲下载的网页地址！");
const QString kNoSavePath = QStringLiteral("请先选择保存地址！");
// A row whose mainPagePath equals kKeepPath leaves the main page path box as start-up filled it;
// any other value is written into that box before the start is requested.
const QString kKeepPath = QStringLiteral("<default>");

// How a start is requested: the button, or Enter in one of the two boxes.
void RequestStart(QWidget& window, const QString& how) {
  // Any `how` other than "button" and "enter in address" takes the last branch, so "enter in path"
  // presses Enter there. The address box gets Key_Return and the path box Key_Enter, so both keys
  // are exercised.
  if (how == "button") {
    QTest::mouseClick(Control<QPushButton>(window, "开始下载"), Qt::LeftButton);
  } else if (how == "enter in address") {
    QTest::keyClick(Control<QLineEdit>(window, "网页地址"), Qt::Key_Return);
  } else {
    QTest::keyClick(Control<QLineEdit>(window, "主页面保存地址"), Qt::Key_Enter);
  }
}

// The address of a row, with the server's port where it has "%1".
QString WithPort(const QString& address, int port) {
  return address.contains(QStringLiteral("%1")) ? address.arg(port) : address;
}

}  // namespace

// QTest runs each private slot as a test function. A slot ending in _data supplies the rows for
// the slot of the same name without the suffix, which reads them with QFETCH and runs once per
// row.
class StartGrabTest : public QObject {
  Q_OBJECT

 private slots:
  void refusesWithMessage_data();
  void refusesWithMessage();
  void startsWithAddressWrittenBack_data();
  void startsWithAddressWrittenBack();
  void runHoldsAddressBoxAndIgnoresSecondStart();
  void enterInPathBoxSavesUnderTypedPath();
};

void StartGrabTest::refusesWithMessage_data() {
  QTest::addColumn<QString>("how");
  QTest::addColumn<QString>("address");
  QTest::addColumn<QString>("mainPagePath");
  QTest::addColumn<QString>("message");
  QTest::addColumn<QString>("addressAfter");

  QTest::newRow("empty address") << "button" << "" << kKeepPath << kNoAddress << "";
  QTest::newRow("only spaces, full-width too")
      << "enter in address" << QStringLiteral("  \u3000 ") << kKeepPath << kNoAddress << "";
  QTest::newRow("bare http:// between spaces")
      << "button" << QStringLiteral("\u3000http:// ") << kKeepPath << kNoAddress << "http://";
  // The path box holds the window's prompt text rather than a path, and the message is still the
  // address one: the address is checked before the save path.
  QTest::newRow("bare http:// with the path unchosen: the address is checked first")
      << "enter in path" << "http://" << "选择主页面保存地址" << kNoAddress << "http://";
  QTest::newRow("http:// twice is the bare http://")
      << "button" << "http://http://" << kKeepPath << kNoAddress << "http://";
  QTest::newRow("path unchosen: the trimmed address with its scheme stays")
      << "button" << QStringLiteral(" example.test/page.html\u3000") << "选择主页面保存地址"
      << kNoSavePath << "http://example.test/page.html";
}

void StartGrabTest::refusesWithMessage() {
  QFETCH(QString, how);
  QFETCH(QString, address);
  QFETCH(QString, mainPagePath);
  QFETCH(QString, message);
  QFETCH(QString, addressAfter);
  WindowUnderTest ui;
  auto* addressBox = Control<QLineEdit>(*ui.window, "网页地址");
  addressBox->setText(address);
  if (mainPagePath != kKeepPath) Control<QLineEdit>(*ui.window, "主页面保存地址")->setText(mainPagePath);

  // The test expects the start request to raise exactly one message box; seen has no value if none
  // appeared.
  const std::optional<MessageSeen> seen = CatchMessage([&] { RequestStart(*ui.window, how); });

  QVERIFY(seen.has_value());
  QCOMPARE(seen->caption, QStringLiteral("信息："));
  QCOMPARE(seen->text, message);
  QCOMPARE(seen->icon, QMessageBox::NoIcon);
  // The refusal is one button, application-modal, with no owner widget, and it leaves the address
  // box editable and no run in progress.
  QCOMPARE(seen->buttonCount, 1);
  QVERIFY(seen->applicationModal);
  QVERIFY(!seen->hasOwner);
  QCOMPARE(addressBox->text(), addressAfter);
  QVERIFY(!addressBox->isReadOnly());
  QVERIFY(!ui.window->RunInProgress());
}

void StartGrabTest::startsWithAddressWrittenBack_data() {
  QTest::addColumn<QString>("address");
  QTest::addColumn<QString>("addressAfter");
  QTest::addColumn<bool>("pageSaved");

  // "%1" marks where WithPort puts the test server's port, once for the address and once for the
  // expected write-back.
  const QString local = QStringLiteral("127.0.0.1:%1/page.html");
  // The start check compares bytes: capital letters are not the bare "http://".
  QTest::newRow("HTTP:// alone passes") << "HTTP://" << "HTTP://" << false;
  QTest::newRow("no scheme: http:// put in front, spaces trimmed")
      << QStringLiteral("\u3000 ") + local + " " << QStringLiteral("http://") + local << true;
  QTest::newRow("own scheme kept")
      << QStringLiteral("http://") + local << QStringLiteral("http://") + local << true;
  // The box starts with "http://"; a whole address typed or pasted after it
  // brings its own.
  QTest::newRow("http:// twice: the inner address")
      << QStringLiteral(" http://http://") + local << QStringLiteral("http://") + local << true;
  QTest::newRow("doubled in capitals, three times")
      << QStringLiteral("HTTP://Http://hTTp://") + local << QStringLiteral("hTTp://") + local << true;
  // The inner https address is kept; the plain test server does not speak TLS.
  QTest::newRow("http:// before https://")
      << QStringLiteral("http://HTTPS://") + local << QStringLiteral("HTTPS://") + local << false;
  QTest::newRow("a scheme later in the address stays")
      << QStringLiteral("http://") + local + "?next=http://x"
      << QStringLiteral("http://") + local + "?next=http://x" << true;
}

void StartGrabTest::startsWithAddressWrittenBack() {
  QFETCH(QString, address);
  QFETCH(QString, addressAfter);
  QFETCH(bool, pageSaved);
  TestServer server;
  server.Serve("/page.html", "<html><body>saved</body></html>");
  WindowUnderTest ui;
  auto* addressBox = Control<QLineEdit>(*ui.window, "网页地址");
  addressBox->setText(WithPort(address, server.Port()));

  const std::optional<MessageSeen> seen =
      CatchMessage([&] { RequestStart(*ui.window, QStringLiteral("button")); });

  // If a message did appear, its text is printed as the failure reason.
  QVERIFY2(!seen.has_value(), qPrintable(seen ? seen->text : QString()));
  QCOMPARE(addressBox->text(), WithPort(addressAfter, server.Port()));
  // The run goes on on a worker thread, so QTRY keeps the event loop turning and polls until the
  // run ends or kRunStepWithinMs passes.
  QTRY_VERIFY_WITH_TIMEOUT(!ui.window->RunInProgress(), kRunStepWithinMs);
  QVERIFY(ui.StatusText().endsWith(QStringLiteral("运行完成！")));
  QCOMPARE(QFile::exists(ui.Home() + "/index0.html"), pageSaved);
}

// HeldPage keeps its reply back until Open(), so the run stays in progress while the test checks
// what the window shows and does during a run.
void StartGrabTest::runHoldsAddressBoxAndIgnoresSecondStart() {
  HeldPage page;
  WindowUnderTest ui;
  auto* addressBox = Control<QLineEdit>(*ui.window, "网页地址");
  auto* start = Control<QPushButton>(*ui.window, "开始下载");
  // The address box colour before the run is the editable look. The read-only data path box gives
  // the held look, which the address box must take during the run.
  const QColor editable = addressBox->palette().color(QPalette::Base);
  const QColor heldLook = Control<QLineEdit>(*ui.window, "数据保存地址")->palette().color(QPalette::Base);
  auto* status = Control<QPlainTextEdit>(*ui.window, "运行状态");
  // Enough earlier lines for the log to scroll.
  QStringList earlier;
  // Forty lines make the status box scroll, so the later scroll-bar check can tell that the view
  // moved to the end.
  for (int line = 1; line <= 40; ++line) earlier << QStringLiteral("earlier line %1").arg(line);
  status->setPlainText(earlier.join('\n'));
  addressBox->setText(QString::fromStdString(page.HostAndPath()));

  QTest::mouseClick(Control<QPushButton>(*ui.window, "开始下载"), Qt::LeftButton);
  // The write-back and the read-only state come synchronously on the click, before the worker's
  // request has reached the held page.
  QCOMPARE(addressBox->text(), QString::fromStdString(page.Url()));
  QVERIFY(addressBox->isReadOnly());
  // Arrived() reaching 1 means the request is at the held page, and the run now waits on it.
  QTRY_COMPARE_WITH_TIMEOUT(page.Arrived(), 1, kRunStepWithinMs);
  QVERIFY(addressBox->isReadOnly());
  QVERIFY(ui.window->RunInProgress());
  // Held boxes look like the read-only data path box; the start button is now
  // the stop button.
  QCOMPARE(start->text(), QStringLiteral("停止"));
  QVERIFY(start->isEnabled());
  QCOMPARE(addressBox->palette().color(QPalette::Base), heldLook);
  QVERIFY(heldLook != editable);

  // Paste writes the read-only box.
  QApplication::clipboard()->setText(QStringLiteral("  ") + QString::fromStdString(page.Url()) +
                                     QStringLiteral("\u3000"));
  // Paste trims the clipboard text and writes it into the address box even though that box is
  // read-only, and the box stays held.
  QTest::mouseClick(Control<QPushButton>(*ui.window, "粘贴"), Qt::LeftButton);
  QCOMPARE(addressBox->text(), QString::fromStdString(page.Url()));
  QVERIFY(addressBox->isReadOnly());

  // Enter starts no second run, nor says anything (the button would stop this one).
  for (const char* how : {"enter in address", "enter in path"}) {
    const std::optional<MessageSeen> seen =
        CatchMessage([&] { RequestStart(*ui.window, QString::fromUtf8(how)); });
    QVERIFY2(!seen.has_value(), how);
  }

  // Releasing the page lets the run end. The box's read-only state is cleared at run end, so it is
  // polled.
  page.Open();
  QTRY_VERIFY_WITH_TIMEOUT(!addressBox->isReadOnly(), kRunStepWithinMs);
  QTRY_VERIFY_WITH_TIMEOUT(!ui.window->RunInProgress(), kRunStepWithinMs);
  // Arrived() is still 1: the Enter presses during the run sent nothing.
  QCOMPARE(page.Arrived(), 1);
  QVERIFY(start->isEnabled());
  QCOMPARE(start->text(), QStringLiteral("开始下载"));
  QCOMPARE(addressBox->palette().color(QPalette::Base), editable);

  // The log shows its last line.
  const QString log = status->toPlainText();
  // The earlier text is kept and the run's lines follow it. The cursor at the end with no
  // selection, a scroll value above zero and the cursor rectangle inside the viewport together
  // show the last line in view.
  QVERIFY(log.startsWith(earlier.join('\n')));
  QVERIFY(log.endsWith(QStringLiteral("运行完成！")));
  QVERIFY(status->textCursor().atEnd());
  QVERIFY(!status->textCursor().hasSelection());
  QVERIFY(status->verticalScrollBar()->value() > 0);
  QVERIFY(status->viewport()->rect().contains(status->cursorRect()));

  // Once the run has ended, a start begins the next one, under the next
  // numbered default path.
  QTest::mouseClick(Control<QPushButton>(*ui.window, "开始下载"), Qt::LeftButton);
  // A second request proves the click started a new run. The path box then reads index1.html, the
  // next numbered default after index0.html.
  QTRY_COMPARE_WITH_TIMEOUT(page.Arrived(), 2, kRunStepWithinMs);
  QTRY_VERIFY_WITH_TIMEOUT(!ui.window->RunInProgress(), kRunStepWithinMs);
  QCOMPARE(ui.Text("主页面保存地址"), ui.Home() + "/index1.html");
  QVERIFY(QFile::exists(ui.Home() + "/index1.html"));
}

// The data folder comes from the typed file name: "my.page.html" beside it gives "mydata/", and
// the picture goes there, not to the default index0data.
void StartGrabTest::enterInPathBoxSavesUnderTypedPath() {
  TestServer server;
  server.Serve("/site/page.html", "<html><body><img src=\"pic.png\"></body></html>");
  server.Serve("/site/pic.png", "PNG", "image/png");
  WindowUnderTest ui;
  // The typed folder is made first inside the temporary home, so the page can be saved under it.
  QVERIFY(QDir(ui.Home()).mkdir("typed"));
  Control<QLineEdit>(*ui.window, "网页地址")->setText(QString::fromStdString(server.Url("/site/page.html")));
  auto* pathBox = Control<QLineEdit>(*ui.window, "主页面保存地址");
  const QString typedPath = ui.Home() + "/typed/my.page.html";
  // Typed while the box keeps the focus: no lost-focus derivation happens.
  pathBox->setText(typedPath);

  // The data path is already set when keyClick returns, before the run ends.
  QTest::keyClick(pathBox, Qt::Key_Return);
  QCOMPARE(ui.Text("数据保存地址"), ui.Home() + "/typed/mydata/");
  QTRY_VERIFY_WITH_TIMEOUT(!ui.window->RunInProgress(), kRunStepWithinMs);

  QVERIFY(QFile::exists(typedPath));
  const QStringList data = QDir(ui.Home() + "/typed/mydata").entryList(QDir::Files);
  // Exactly one file is expected, the page's one picture.
  QCOMPARE(data.size(), 1);
  QVERIFY(!QDir(ui.Home() + "/index0data").exists());
}

QTEST_MAIN(StartGrabTest)
#include "start_grab_test.moc"
