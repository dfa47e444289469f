// 保存渲染后的网页: the window's choice of the rendered copy, kept across
// starts in the program folder and handed to the run it starts.
#include <QCheckBox>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include "window_test_support.h"

using lumivex::test::Control;
using lumivex::test::kRunStepWithinMs;
using lumivex::test::ScopedEnv;
using lumivex::test::TestServer;
using lumivex::test::WindowUnderTest;

class RenderedCopyChoiceTest : public QObject {
  Q_OBJECT

 private slots:
  void choiceIsKeptAcrossStarts();
  void runAsksForTheRenderedCopyOnlyWhenChosen_data();
  void runAsksForTheRenderedCopyOnlyWhenChosen();
};

// Off at the first start; whatever the person left it at, a window started
// again in the same program folder shows.
void RenderedCopyChoiceTest::choiceIsKeptAcrossStarts() {
  WindowUnderTest ui;
  auto* box = Control<QCheckBox>(*ui.window, "保存渲染后的网页");
  QVERIFY(box != nullptr);
  QCOMPARE(box->text(), QStringLiteral("保存渲染后的网页"));
  QVERIFY(!box->isChecked());
  for (const bool chosen : {true, false, true}) {
    box->setChecked(chosen);
    lumivex::ui::MainWindow again;
    QCOMPARE(Control<QCheckBox>(again, "保存渲染后的网页")->isChecked(), chosen);
  }
}

void RenderedCopyChoiceTest::runAsksForTheRenderedCopyOnlyWhenChosen_data() {
  QTest::addColumn<bool>("chosen");
  QTest::newRow("chosen") << true;
  QTest::newRow("not chosen") << false;
}

// With no browser to be had, a run of the rendered copy says it kept the
// fetched page and skipped the browser check; a plain run says neither.
void RenderedCopyChoiceTest::runAsksForTheRenderedCopyOnlyWhenChosen() {
  QFETCH(bool, chosen);
  ScopedEnv noBrowser("LUMIVEX_BROWSER", "/nonexistent/browser");
  TestServer server;
  server.Serve("/page.html", "<p>page</p>");
  WindowUnderTest ui;
  Control<QCheckBox>(*ui.window, "保存渲染后的网页")->setChecked(chosen);
  Control<QLineEdit>(*ui.window, "网页地址")->setText(QString::fromStdString(server.Url("/page.html")));
  QSignalSpy finished(ui.window.get(), &lumivex::ui::MainWindow::runFinished);
  ui.window->StartGrab();
  QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, kRunStepWithinMs);
  const QString log = ui.StatusText();
  QCOMPARE(log.contains(QStringLiteral("未能保存浏览器显示的网页，保存的是下载的网页：")), chosen);
  QCOMPARE(log.contains(QStringLiteral("浏览器检查已跳过：")), chosen);
  QVERIFY(log.contains(QStringLiteral("运行完成！")));
}

QTEST_MAIN(RenderedCopyChoiceTest)
#include "rendered_copy_choice_test.moc"
