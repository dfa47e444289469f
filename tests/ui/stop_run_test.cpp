// 停止 and Escape during a run: nothing more is fetched, and the copy is
// finished from what was saved and says so.
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <chrono>

#include "ui/window_layout.h"
#include "window_test_support.h"

using lumivex::test::Control;
using lumivex::test::kRunStepWithinMs;
using lumivex::test::Reply;
using lumivex::test::TestServer;
using lumivex::test::WindowUnderTest;

class StopRunTest : public QObject {
  Q_OBJECT

 private slots:
  void stopFinishesTheCopy_data();
  void stopFinishesTheCopy();
};

void StopRunTest::stopFinishesTheCopy_data() {
  QTest::addColumn<QString>("how");
  QTest::newRow("the start button, now 停止") << "button";
  QTest::newRow("Escape") << "escape";
}

void StopRunTest::stopFinishesTheCopy() {
  QFETCH(QString, how);
  TestServer server;
  server.Serve("/site/page.html", R"(<img src="fast.png"><img src="slow.png">)");
  server.Serve("/site/fast.png", Reply{200, "fast", "image/png", {}});
  // A minute of picture: the run is stopped long before it would come whole.
  server.Drip("/site/slow.png", std::string(600, 'x'), std::chrono::milliseconds(100), "image/png");
  WindowUnderTest ui;
  auto* start = Control<QPushButton>(*ui.window, "开始下载");
  Control<QLineEdit>(*ui.window, "网页地址")->setText(QString::fromStdString(server.Url("/site/page.html")));
  ui.window->StartGrab();
  QTRY_VERIFY_WITH_TIMEOUT(server.RequestCount("/site/slow.png") == 1, kRunStepWithinMs);
  QCOMPARE(start->text(), QStringLiteral("停止"));

  if (how == "button") {
    QTest::mouseClick(start, Qt::LeftButton);
  } else {
    ui.window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(ui.window.get()));
    QTest::keyClick(Control<QLineEdit>(*ui.window, "主页面保存地址"), Qt::Key_Escape);
  }
  QTRY_VERIFY_WITH_TIMEOUT(!ui.window->RunInProgress(), kRunStepWithinMs);

  const QString page = ui.Home() + "/index0.html";
  const QString log = ui.StatusText();
  QVERIFY2(log.contains(QStringLiteral("已停止：未下载 1 个文件")), qPrintable(log));
  QVERIFY2(log.contains(QStringLiteral("离线检查：本地 1 个，缺失 0 个，网络资源 1 个，外部链接 0 个")), qPrintable(log));
  QVERIFY2(log.contains(QStringLiteral("已停止：共保存 2 个文件，失败 1 个；主页面：") + page), qPrintable(log));
  QVERIFY(log.endsWith(QStringLiteral("运行完成！")));
  // The bar shows what was saved, never a full count, and says the copy is
  // incomplete.
  const auto* bar = Control<QProgressBar>(*ui.window, "进度条");
  QCOMPARE(bar->maximum(), 3);
  QCOMPARE(bar->value(), 2);
  QCOMPARE(bar->text(), lumivex::ui::kIncompleteCopyText);
  const QString figures = Control<QLabel>(*ui.window, "进度")->text();
  QVERIFY2(figures.startsWith(QStringLiteral("已完成 2 / 3 个文件，失败 1 个，")), qPrintable(figures));
  QFile saved(page);
  QVERIFY(saved.open(QIODevice::ReadOnly));
  QCOMPARE(QString::fromUtf8(saved.readAll()),
           QStringLiteral("<img src=\"index0data/sitefast.png\"><img src=\"%1\">")
               .arg(QString::fromStdString(server.Url("/site/slow.png"))));
  // No staging folder is left beside the copy.
  QCOMPARE(QDir(ui.Home()).entryList(QDir::Hidden | QDir::AllEntries | QDir::NoDotAndDotDot)
               .filter(QStringLiteral(".lumivex-")),
           QStringList());
  QCOMPARE(start->text(), QStringLiteral("开始下载"));
  QVERIFY(start->isEnabled());
}

QTEST_MAIN(StopRunTest)
#include "stop_run_test.moc"
