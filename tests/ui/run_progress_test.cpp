// What the window shows of a run besides its log: the progress bar and its
// figures under the status box, and the failure lines in red.
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>

#include "ui/failure_lines.h"
#include "ui/window_layout.h"
#include "window_test_support.h"

using lumivex::test::Control;
using lumivex::test::kRunStepWithinMs;
using lumivex::test::TestServer;
using lumivex::test::WindowUnderTest;

namespace {

void RunToEnd(WindowUnderTest& ui, const std::string& url) {
  Control<QLineEdit>(*ui.window, "网页地址")->setText(QString::fromStdString(url));
  QSignalSpy finished(ui.window.get(), &lumivex::ui::MainWindow::runFinished);
  ui.window->StartGrab();
  QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, kRunStepWithinMs);
}

}  // namespace

class RunProgressTest : public QObject {
  Q_OBJECT

 private slots:
  void barRisesToTheFinalCount();
  void barComesWithTheFirstRun();
  void incompleteCopyIsMarked_data();
  void incompleteCopyIsMarked();
  void failureLinesAreRed();
  void whichLinesAreFailures();
};

// The bar and its figures only ever go forward and end at the final count;
// a slow image keeps the run going long enough to be watched.
void RunProgressTest::barRisesToTheFinalCount() {
  TestServer server;
  server.Serve("/page.html", "<img src=a.gif><img src=b.gif><img src=gone.gif><img src=slow.gif>");
  for (const char* path : {"/a.gif", "/b.gif"}) server.Serve(path, "GIF89a", "image/gif");
  server.Drip("/slow.gif", std::string(30, 'x'), std::chrono::milliseconds(20), "image/gif");
  WindowUnderTest ui;
  auto* bar = Control<QProgressBar>(*ui.window, "进度条");
  auto* figures = Control<QLabel>(*ui.window, "进度");
  QList<int> values;
  QObject::connect(bar, &QProgressBar::valueChanged, [&](int value) { values << value; });

  RunToEnd(ui, server.Url("/page.html"));

  QVERIFY(!values.isEmpty());
  for (int i = 1; i < values.size(); ++i) QVERIFY2(values[i] >= values[i - 1], qPrintable(QString::number(i)));
  // gone.gif failed: four of five files saved, never a full bar.
  QCOMPARE(bar->maximum(), 5);
  QCOMPARE(bar->value(), 4);
  QVERIFY2(figures->text().startsWith(QStringLiteral("已完成 4 / 5 个文件，失败 1 个，")), qPrintable(figures->text()));
  QVERIFY2(figures->text().endsWith(QStringLiteral(" 字节")), qPrintable(figures->text()));
  // The figures sit under the status box, inside its group.
  const auto* status = Control<QPlainTextEdit>(*ui.window, "运行状态");
  QVERIFY(bar->geometry().top() > status->geometry().bottom());
  QCOMPARE(bar->parentWidget(), status->parentWidget());
}

// Before any run there is nothing to show: no empty bar that could be taken
// for a box to type into.
void RunProgressTest::barComesWithTheFirstRun() {
  TestServer server;
  server.Serve("/page.html", "<p>saved</p>");
  WindowUnderTest ui;
  auto* bar = Control<QProgressBar>(*ui.window, "进度条");
  QVERIFY(!bar->isVisible());
  QCOMPARE(Control<QLabel>(*ui.window, "进度")->text(), QString());

  RunToEnd(ui, server.Url("/page.html"));

  QVERIFY(bar->isVisible());
  QCOMPARE(bar->value(), bar->maximum());
}

void RunProgressTest::incompleteCopyIsMarked_data() {
  QTest::addColumn<QString>("page");
  QTest::addColumn<bool>("incomplete");
  QTest::addColumn<QString>("lastLines");  // before "运行完成！"

  QTest::newRow("complete") << "<img src=a.gif>" << false << "共保存 2 个文件，失败 0 个";
  QTest::newRow("a resource failed") << "<img src=a.gif><img src=gone.gif>" << true
                                     << "副本不完整：未保存 1 个资源，打开时需联网\n共保存 2 个文件，失败 1 个";
}

// A copy that lacks resources ends with a red bar that says so; the next
// complete run looks complete again.
void RunProgressTest::incompleteCopyIsMarked() {
  QFETCH(QString, page);
  QFETCH(bool, incomplete);
  QFETCH(QString, lastLines);
  TestServer server;
  server.Serve("/page.html", page.toStdString());
  server.Serve("/whole.html", "<img src=a.gif>");
  server.Serve("/a.gif", "GIF89a", "image/gif");
  WindowUnderTest ui;
  auto* bar = Control<QProgressBar>(*ui.window, "进度条");

  RunToEnd(ui, server.Url("/page.html"));

  QVERIFY2(ui.StatusText().contains(lastLines + "；主页面："), qPrintable(ui.StatusText()));
  QCOMPARE(bar->isTextVisible() && bar->text() == lumivex::ui::kIncompleteCopyText, incomplete);
  QCOMPARE(!bar->styleSheet().isEmpty(), incomplete);
  QCOMPARE(Control<QLabel>(*ui.window, "进度")->styleSheet().contains(QStringLiteral("#C00000")), incomplete);

  RunToEnd(ui, server.Url("/whole.html"));
  QVERIFY(!bar->isTextVisible());
  QVERIFY(bar->styleSheet().isEmpty());
  QVERIFY(Control<QLabel>(*ui.window, "进度")->styleSheet().isEmpty());
}

void RunProgressTest::failureLinesAreRed() {
  TestServer server;
  server.Serve("/page.html", "<img src=a.gif><img src=gone.gif>");
  server.Serve("/a.gif", "GIF89a", "image/gif");
  WindowUnderTest ui;

  RunToEnd(ui, server.Url("/page.html"));

  const auto* status = Control<QPlainTextEdit>(*ui.window, "运行状态");
  QStringList red;
  QStringList plain;
  for (QTextBlock block = status->document()->begin(); block.isValid(); block = block.next()) {
    const QList<QTextLayout::FormatRange> formats = block.layout()->formats();
    const bool allRed = !formats.isEmpty() && formats.first().start == 0 &&
                        formats.first().length == block.text().size() &&
                        formats.first().format.foreground().color() == QColor(0xC0, 0x00, 0x00);
    (allRed ? red : plain) << block.text();
    QVERIFY2(allRed || formats.isEmpty(), qPrintable(block.text()));
  }
  const QString gone = QString::fromStdString(server.Url("/gone.gif"));
  QCOMPARE(red, (QStringList{QStringLiteral("gone.gif 下载失败！（HTTP 404）"),
                             QStringLiteral("副本不完整：未保存 1 个资源，打开时需联网"),
                             QStringLiteral("失败：") + gone + QStringLiteral("（HTTP 404）")}));
  QVERIFY(plain.contains(QStringLiteral("a.gif 下载成功！")));
}

void RunProgressTest::whichLinesAreFailures() {
  struct Case {
    const char* line;
    bool failure;
  };
  const Case cases[] = {
      {"img/a.png 下载失败！（HTTP 404）", true},
      {"失败：http://h/a.png（无法连接）", true},
      {"……共 23 个", true},
      {"副本不完整：未保存 2 个资源，打开时需联网", true},
      {"img/a.png 下载成功！", false},
      {"共保存 4 个文件，失败 1 个；主页面：/tmp/失败/index.html", false},
      {"运行完成！", false},
      {"说明 失败：", false},
  };
  for (const Case& row : cases) {
    QVERIFY2(lumivex::ui::IsFailureLine(QString::fromUtf8(row.line)) == row.failure, row.line);
  }
}

QTEST_MAIN(RunProgressTest)
#include "run_progress_test.moc"
