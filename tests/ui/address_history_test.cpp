// The addresses 网页地址 offers again: the latest first, each once, at most
// twenty, kept across starts in the program's folder.
#include <QAbstractItemView>
#include <QCompleter>
#include <QFile>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include "ui/address_history.h"
#include "window_test_support.h"

using lumivex::test::Control;
using lumivex::test::kRunStepWithinMs;
using lumivex::test::TestServer;
using lumivex::test::WindowUnderTest;
using lumivex::ui::WithAddressFirst;

namespace {

QStringList Numbered(int count) {
  QStringList addresses;
  for (int i = 1; i <= count; ++i) addresses << QStringLiteral("http://h/%1").arg(i);
  return addresses;
}

}  // namespace

class AddressHistoryTest : public QObject {
  Q_OBJECT

 private slots:
  void latestFirstEachOnceAtMostTwenty_data();
  void latestFirstEachOnceAtMostTwenty();
  void startedAddressesAreOfferedAfterARestart();
};

// Each row gives the history before a start, the address started, and the expected history after
// it.
void AddressHistoryTest::latestFirstEachOnceAtMostTwenty_data() {
  QTest::addColumn<QStringList>("before");
  QTest::addColumn<QString>("started");
  QTest::addColumn<QStringList>("after");

  QTest::newRow("first") << QStringList() << "http://a/" << QStringList{"http://a/"};
  QTest::newRow("new goes first") << QStringList{"http://a/"} << "http://b/" << QStringList{"http://b/", "http://a/"};
  QTest::newRow("again moves to the front")
      << QStringList{"http://a/", "http://b/", "http://c/"} << "http://c/"
      << QStringList{"http://c/", "http://a/", "http://b/"};
  QTest::newRow("the oldest of twenty goes") << Numbered(20) << "http://new/"
                                             << (QStringList{"http://new/"} + Numbered(19));
  // h/20 moves to the front and nothing is lost, since the list never grew past twenty.
  QTest::newRow("one of twenty again keeps all") << Numbered(20) << "http://h/20"
                                                 << (QStringList{"http://h/20"} + Numbered(19));
}

void AddressHistoryTest::latestFirstEachOnceAtMostTwenty() {
  QFETCH(QStringList, before);
  QFETCH(QString, started);
  QFETCH(QStringList, after);
  // WithAddressFirst is checked on its own as a function of its two inputs, with no window
  // involved.
  QCOMPARE(WithAddressFirst(before, started), after);
}

// A window started again in the same program folder offers what the first
// one started, the latest first; Down in the box shows the list.
void AddressHistoryTest::startedAddressesAreOfferedAfterARestart() {
  TestServer server;
  server.Serve("/one.html", "<p>1</p>");
  server.Serve("/two.html", "<p>2</p>");
  WindowUnderTest ui;
  // A fresh program folder starts with an empty history.
  QCOMPARE(ui.window->OfferedAddresses(), QStringList());
  const QStringList started{QString::fromStdString(server.Url("/one.html")),
                            QString::fromStdString(server.Url("/two.html"))};
  for (const QString& address : started) {
    Control<QLineEdit>(*ui.window, "网页地址")->setText(address);
    // A new spy for each run, so a count of 1 means this run finished.
    QSignalSpy finished(ui.window.get(), &lumivex::ui::MainWindow::runFinished);
    ui.window->StartGrab();
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, kRunStepWithinMs);
  }
  // The history has to be saved to the settings file, since the second window can only read it
  // from there.
  QVERIFY(QFile::exists(ui.Home() + "/lumivex.ini"));

  lumivex::ui::MainWindow again;
  again.show();
  // The second run's address comes first, as the latest started.
  QCOMPARE(again.OfferedAddresses(), (QStringList{started[1], started[0]}));
  auto* box = Control<QLineEdit>(again, "网页地址");
  box->setFocus();
  // Down on the focused box opens the completer popup; two entries match the two distinct
  // addresses started.
  QTest::keyClick(box, Qt::Key_Down);
  QTRY_VERIFY(box->completer()->popup()->isVisible());
  QCOMPARE(box->completer()->completionCount(), 2);
}

QTEST_MAIN(AddressHistoryTest)
#include "address_history_test.moc"
