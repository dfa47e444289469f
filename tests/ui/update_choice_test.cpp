// 更新已有副本: remembered across starts, and a run started with it checked
// asks conditionally for what the copy at its path stored validators for.
#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include "window_test_support.h"

using lumivex::test::Control;
using lumivex::test::kRunStepWithinMs;
using lumivex::test::RecordedRequest;
using lumivex::test::Reply;
using lumivex::test::TestServer;
using lumivex::test::WindowUnderTest;

class UpdateChoiceTest : public QObject {
  Q_OBJECT

 private slots:
  void choiceIsKeptAcrossStarts();
  void checkedRunKeepsUnchangedFiles_data();
  void checkedRunKeepsUnchangedFiles();
};

// Each click toggles the box. A fresh MainWindow built right after must show the same state, so
// the choice is stored on each toggle rather than when a window closes, in lumivex.ini under the
// home.
void UpdateChoiceTest::choiceIsKeptAcrossStarts() {
  WindowUnderTest ui;
  auto* box = Control<QCheckBox>(*ui.window, "更新已有副本");
  QVERIFY(!box->isChecked());
  for (const bool checked : {true, false, true}) {
    // The click lands 6 px from the left edge at mid-height, where a check box draws its
    // indicator.
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
    QCOMPARE(box->isChecked(), checked);
    lumivex::ui::MainWindow again;
    QCOMPARE(Control<QCheckBox>(again, "更新已有副本")->isChecked(), checked);
  }
  QVERIFY(QFile::exists(ui.Home() + "/lumivex.ini"));
}

// secondCondition is the If-None-Match the second run must send: "\"v1\"" when checked, nothing
// when unchecked.
void UpdateChoiceTest::checkedRunKeepsUnchangedFiles_data() {
  QTest::addColumn<bool>("checked");
  QTest::addColumn<QString>("secondCondition");
  QTest::newRow("checked") << true << QStringLiteral("\"v1\"");
  QTest::newRow("unchecked") << false << QString();
}

// Two windows, as after a restart, copy the same page to the same path.
void UpdateChoiceTest::checkedRunKeepsUnchangedFiles() {
  QFETCH(bool, checked);
  QFETCH(QString, secondCondition);
  TestServer server;
  server.Serve("/page.html", "<img src=\"pic.png\">");
  QStringList conditions;
  // The picture reply is chosen by the condition: "\"v1\"" gets 304 with no body, anything else
  // gets 200 with "PIC". Both carry ETag "\"v1\"" for the copy to store.
  server.Respond("/pic.png", [&conditions](const RecordedRequest& request) {
    const std::string condition = request.Header("If-None-Match");
    conditions << QString::fromStdString(condition);
    if (condition == "\"v1\"") return Reply{304, "", "", {{"ETag", "\"v1\""}}};
    return Reply{200, "PIC", "image/png", {{"ETag", "\"v1\""}}};
  });
  WindowUnderTest ui;
  const QString path = ui.Home() + "/copy.html";
  // Each loop pass builds its own window and destroys it at the end of the pass, so the second run
  // starts from a new window, as after a restart. The spy waits for runFinished.
  for (int run = 0; run < 2; ++run) {
    lumivex::ui::MainWindow window;
    Control<QCheckBox>(window, "更新已有副本")->setChecked(checked);
    Control<QLineEdit>(window, "网页地址")->setText(QString::fromStdString(server.Url("/page.html")));
    Control<QLineEdit>(window, "主页面保存地址")->setText(path);
    QSignalSpy finished(&window, &lumivex::ui::MainWindow::runFinished);
    window.StartGrab();
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, kRunStepWithinMs);
  }
  // The first run never asks conditionally. After the 304 the saved picture must still hold "PIC"
  // from the first run.
  QCOMPARE(conditions, (QStringList{QString(), secondCondition}));
  QFile pic(ui.Home() + QStringLiteral("/copydata/127.0.0.1_%1pic.png").arg(server.Port()));
  QVERIFY(pic.open(QIODevice::ReadOnly));
  QCOMPARE(pic.readAll(), QByteArray("PIC"));
}

QTEST_MAIN(UpdateChoiceTest)
#include "update_choice_test.moc"
