// 用浏览器补全: off in a fresh program folder, kept across starts in the
// window's settings file, and read by the run started after it changed.
#include <QCheckBox>
#include <QLineEdit>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>

#include "window_test_support.h"

using lumivex::test::Control;
using lumivex::test::kRunStepWithinMs;
using lumivex::test::ScopedEnv;
using lumivex::test::TestServer;
using lumivex::test::WindowUnderTest;

class BrowserChoiceTest : public QObject {
  Q_OBJECT

 private slots:
  void keptAcrossStarts();
  void theNextRunReadsIt_data();
  void theNextRunReadsIt();
};

void BrowserChoiceTest::keptAcrossStarts() {
  WindowUnderTest ui;
  auto* choice = Control<QCheckBox>(*ui.window, "用浏览器补全");
  QVERIFY(choice != nullptr);
  QVERIFY(!choice->isChecked());
  QCOMPARE(choice->text(), QStringLiteral("用浏览器补全"));
  for (const bool checked : {true, false, true}) {
    choice->setChecked(checked);
    lumivex::ui::MainWindow again;
    QCOMPARE(Control<QCheckBox>(again, "用浏览器补全")->isChecked(), checked);
  }
  QCOMPARE(QSettings(ui.Home() + "/lumivex.ini", QSettings::IniFormat).value("run/browser").toBool(), true);
}

void BrowserChoiceTest::theNextRunReadsIt_data() {
  QTest::addColumn<QList<bool>>("choices");  // one run after each
  QTest::newRow("on") << QList<bool>{true};
  QTest::newRow("off") << QList<bool>{false};
  QTest::newRow("on, then off") << QList<bool>{true, false};
  QTest::newRow("off, then on") << QList<bool>{false, true};
}

// With no browser to be had, a run that asks for one says so in one line.
void BrowserChoiceTest::theNextRunReadsIt() {
  QFETCH(QList<bool>, choices);
  TestServer server;
  server.Serve("/page.html", "<p>page</p>");
  WindowUnderTest ui;
  ScopedEnv noBrowser("LUMIVEX_BROWSER", ui.home.path() + "/no-browser");
  for (const bool checked : choices) {
    Control<QCheckBox>(*ui.window, "用浏览器补全")->setChecked(checked);
    Control<QLineEdit>(*ui.window, "网页地址")->setText(QString::fromStdString(server.Url("/page.html")));
    QSignalSpy finished(ui.window.get(), &lumivex::ui::MainWindow::runFinished);
    ui.window->StartGrab();
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, kRunStepWithinMs);
    const QString lastRun = ui.StatusText().section(QStringLiteral("开始下载网页"), -1);
    QCOMPARE(lastRun.contains(QStringLiteral("未找到浏览器，跳过浏览器步骤：")), checked);
  }
}

QTEST_MAIN(BrowserChoiceTest)
#include "browser_choice_test.moc"
