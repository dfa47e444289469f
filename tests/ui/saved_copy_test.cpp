// After a run that saved its page: the two boxes' menus open the page and the
// data folder, a double-click on the data path opens the folder, and their
// tool tips say so. The desktop is replaced by a recorder.
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include "window_test_support.h"

using lumivex::test::Control;
using lumivex::test::kRunStepWithinMs;
using lumivex::test::TestServer;
using lumivex::test::WindowUnderTest;

namespace {

// The actions a box's context menu shows, with whether each is enabled.
struct MenuSeen {
  QStringList enabled;
  QStringList disabled;
};

// Opens the context menu of `box` as a right click does, reads it, then
// triggers the action named `choose` (none when empty) and closes the menu.
MenuSeen OpenBoxMenu(QLineEdit& box, const QString& choose = QString()) {
  MenuSeen seen;
  QTimer poll;
  poll.setInterval(20);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    QPointer<QMenu> menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (menu == nullptr) return;
    poll.stop();
    for (QAction* action : menu->actions()) {
      if (action->isSeparator()) continue;
      (action->isEnabled() ? seen.enabled : seen.disabled) << action->text();
      if (action->text() == choose && action->isEnabled()) {
        menu->setActiveAction(action);
        QTest::keyClick(menu, Qt::Key_Return);
      }
    }
    if (menu) menu->close();
  });
  poll.start();
  QContextMenuEvent rightClick(QContextMenuEvent::Mouse, QPoint(5, 5), box.mapToGlobal(QPoint(5, 5)));
  QApplication::sendEvent(&box, &rightClick);
  return seen;
}

const QString kOpenPage = QStringLiteral("打开网页");
const QString kOpenDataFolder = QStringLiteral("打开数据文件夹");

}  // namespace

class SavedCopyTest : public QObject {
  Q_OBJECT

 private slots:
  void nothingToOpenBeforeARun();
  void boxesOpenTheSavedCopy_data();
  void boxesOpenTheSavedCopy();
  void runWithoutAPageOffersNothing();
  void nothingThatOpensItIsSaid_data();
  void nothingThatOpensItIsSaid();

 private:
  // Starts a run of `url` in `ui` and waits for its end.
  static void RunToEnd(WindowUnderTest& ui, const std::string& url);
};

void SavedCopyTest::RunToEnd(WindowUnderTest& ui, const std::string& url) {
  Control<QLineEdit>(*ui.window, "网页地址")->setText(QString::fromStdString(url));
  QSignalSpy finished(ui.window.get(), &lumivex::ui::MainWindow::runFinished);
  ui.window->StartGrab();
  QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, kRunStepWithinMs);
}

void SavedCopyTest::nothingToOpenBeforeARun() {
  WindowUnderTest ui;
  QList<QUrl> opened;
  ui.window->SetUrlOpener([&](const QUrl& url) { return opened << url, true; });
  auto* dataPath = Control<QLineEdit>(*ui.window, "数据保存地址");

  for (const char* name : {"主页面保存地址", "数据保存地址"}) {
    const MenuSeen menu = OpenBoxMenu(*Control<QLineEdit>(*ui.window, name), kOpenPage);
    QVERIFY2(menu.disabled.contains(kOpenPage) && menu.disabled.contains(kOpenDataFolder), name);
    QVERIFY(Control<QLineEdit>(*ui.window, name)->toolTip().isEmpty());
  }
  QTest::mouseDClick(dataPath, Qt::LeftButton);
  QCOMPARE(opened, QList<QUrl>());
}

void SavedCopyTest::boxesOpenTheSavedCopy_data() {
  QTest::addColumn<QString>("box");
  QTest::addColumn<QString>("how");  // a menu action's text, or "double-click"
  QTest::addColumn<QString>("opens");  // under the program folder

  QTest::newRow("page from the main page path menu") << "主页面保存地址" << kOpenPage << "index0.html";
  QTest::newRow("folder from the main page path menu")
      << "主页面保存地址" << kOpenDataFolder << "index0data/";
  QTest::newRow("page from the data path menu") << "数据保存地址" << kOpenPage << "index0.html";
  QTest::newRow("folder from the data path menu") << "数据保存地址" << kOpenDataFolder << "index0data/";
  QTest::newRow("folder by double-click") << "数据保存地址" << "double-click" << "index0data/";
}

void SavedCopyTest::boxesOpenTheSavedCopy() {
  QFETCH(QString, box);
  QFETCH(QString, how);
  QFETCH(QString, opens);
  TestServer server;
  server.Serve("/site/page.html", "<img src=\"img/a.png\">");
  server.Serve("/site/img/a.png", "PNG", "image/png");
  WindowUnderTest ui;
  QList<QUrl> opened;
  ui.window->SetUrlOpener([&](const QUrl& url) { return opened << url, true; });
  RunToEnd(ui, server.Url("/site/page.html"));
  QVERIFY(QFile::exists(ui.Home() + "/index0.html"));
  // The user may change the path for the next run; the copy stays the one made.
  Control<QLineEdit>(*ui.window, "主页面保存地址")->setText(ui.Home() + "/next.html");
  auto* target = Control<QLineEdit>(*ui.window, qPrintable(box));

  if (how == "double-click") {
    QTest::mouseDClick(target, Qt::LeftButton);
  } else {
    const MenuSeen menu = OpenBoxMenu(*target, how);
    QVERIFY(menu.enabled.contains(kOpenPage));
    QVERIFY(menu.enabled.contains(kOpenDataFolder));
    // The box's own actions are still there.
    QVERIFY(menu.enabled.size() + menu.disabled.size() > 2);
  }

  QCOMPARE(opened, QList<QUrl>{QUrl::fromLocalFile(ui.Home() + "/" + opens)});
  QVERIFY(opened.first().isLocalFile());
  QVERIFY(target->toolTip().contains(ui.Home() + "/index0data/"));
}

// The 打开网页 button beside the progress is there only while a saved copy
// is: hidden before the first run and after a run without a page, as the
// menus' actions are disabled then.
void SavedCopyTest::runWithoutAPageOffersNothing() {
  TestServer server;
  server.Serve("/page.html", "<p>saved</p>");
  server.Serve("/gone.html", lumivex::test::Reply{404, "gone"});
  WindowUnderTest ui;
  QList<QUrl> opened;
  ui.window->SetUrlOpener([&](const QUrl& url) { return opened << url, true; });
  auto* button = Control<QPushButton>(*ui.window, "打开网页按钮");
  QVERIFY(!button->isVisible());
  RunToEnd(ui, server.Url("/page.html"));
  QVERIFY(ui.window->findChild<QAction*>(kOpenPage)->isEnabled());
  QVERIFY(button->isVisible());
  QCOMPARE(button->text(), kOpenPage);
  QTest::mouseClick(button, Qt::LeftButton);
  QCOMPARE(opened, QList<QUrl>{QUrl::fromLocalFile(ui.Home() + "/index0.html")});
  opened.clear();

  RunToEnd(ui, server.Url("/gone.html"));

  QVERIFY(!button->isVisible());

  const MenuSeen menu = OpenBoxMenu(*Control<QLineEdit>(*ui.window, "数据保存地址"), kOpenPage);
  QVERIFY(menu.disabled.contains(kOpenPage));
  QVERIFY(menu.disabled.contains(kOpenDataFolder));
  QTest::mouseDClick(Control<QLineEdit>(*ui.window, "数据保存地址"), Qt::LeftButton);
  QCOMPARE(opened, QList<QUrl>());
  QVERIFY(Control<QLineEdit>(*ui.window, "数据保存地址")->toolTip().isEmpty());
}

void SavedCopyTest::nothingThatOpensItIsSaid_data() {
  QTest::addColumn<QString>("action");
  QTest::addColumn<QString>("message");  // under the program folder: %1
  QTest::newRow("page") << kOpenPage << "无法打开网页：没有程序能打开 %1/index0.html";
  QTest::newRow("data folder") << kOpenDataFolder << "无法打开数据文件夹：没有程序能打开 %1/index0data/";
}

// When the desktop has nothing that takes the copy, a message box says so.
void SavedCopyTest::nothingThatOpensItIsSaid() {
  QFETCH(QString, action);
  QFETCH(QString, message);
  TestServer server;
  server.Serve("/page.html", "<p>saved</p>");
  WindowUnderTest ui;
  int tries = 0;
  ui.window->SetUrlOpener([&](const QUrl&) { return ++tries, false; });
  RunToEnd(ui, server.Url("/page.html"));

  const std::optional<lumivex::test::MessageSeen> seen =
      lumivex::test::CatchMessage([&] { ui.window->findChild<QAction*>(action)->trigger(); });

  QCOMPARE(tries, 1);
  QVERIFY(seen.has_value());
  QCOMPARE(seen->caption, QStringLiteral("信息："));
  QCOMPARE(seen->text, message.arg(ui.Home()));
}

QTEST_MAIN(SavedCopyTest)
#include "saved_copy_test.moc"
