// The window from the keyboard: where the focus starts, what typing there
// does, and the order Tab walks the controls in.
#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QUrl>

#include "ui/window_layout.h"

#include "window_test_support.h"

using lumivex::test::Control;
using lumivex::test::WindowUnderTest;

namespace {

QString FocusedName() {
  const QWidget* focused = QApplication::focusWidget();
  return focused != nullptr ? focused->objectName() : QStringLiteral("<none>");
}

// The controls the focus visits from the address box on, `steps` keys long.
QStringList Walk(Qt::Key key, int steps) {
  QStringList visited;
  for (int step = 0; step < steps; ++step) {
    // Each key goes to whatever widget holds the focus at that moment. The name of the widget it
    // moves to is recorded.
    QTest::keyClick(QApplication::focusWidget(), key);
    visited << FocusedName();
  }
  return visited;
}

}  // namespace

class KeyboardTest : public QObject {
  Q_OBJECT

 private slots:
  void focusStartsInAddressWithItsTextSelected();
  void tabWalksTheControlsInOrder_data();
  void tabWalksTheControlsInOrder();
  void enterOnTheLinkOpensIt();
};

void KeyboardTest::focusStartsInAddressWithItsTextSelected() {
  WindowUnderTest ui;
  QVERIFY(QTest::qWaitForWindowActive(ui.window.get()));
  auto* addressBox = Control<QLineEdit>(*ui.window, "网页地址");
  QCOMPARE(FocusedName(), QStringLiteral("网页地址"));
  QCOMPARE(addressBox->selectedText(), QStringLiteral("http://"));

  QTest::keyClicks(addressBox, "example.test");

  QCOMPARE(addressBox->text(), QStringLiteral("example.test"));
}

void KeyboardTest::tabWalksTheControlsInOrder_data() {
  QTest::addColumn<int>("key");
  QTest::addColumn<QStringList>("visited");

  // Every box is on the way, the read-only data path too.
  const QStringList forward = {"粘贴",         "主页面保存地址",   "主页面保存地址按钮", "数据保存地址",
                               "用浏览器补全", "保存渲染后的网页", "更新已有副本",       "开始下载",
                               "运行状态",     "超级链接框1",      "网页地址"};
  // Reverses the forward list without its last item, 网页地址, where the walk starts. Backward thus
  // goes 超级链接框1, 运行状态, and so on down to 粘贴, then back to 网页地址.
  QStringList backward(forward.rbegin() + 1, forward.rend());
  backward << "网页地址";
  QTest::newRow("Tab, round to the address again") << int(Qt::Key_Tab) << forward;
  QTest::newRow("Shift+Tab, the other way") << int(Qt::Key_Backtab) << backward;
}

void KeyboardTest::tabWalksTheControlsInOrder() {
  QFETCH(int, key);
  QFETCH(QStringList, visited);
  WindowUnderTest ui;
  QVERIFY(QTest::qWaitForWindowActive(ui.window.get()));
  auto* status = Control<QPlainTextEdit>(*ui.window, "运行状态");
  // Text in the status box lets the end of the test check that Tab did not insert a tab character
  // there.
  status->setPlainText(QStringLiteral("earlier run"));
  QCOMPARE(FocusedName(), QStringLiteral("网页地址"));

  // The key is stored as an int in the data table and cast back. The number of steps equals the
  // number of expected names.
  QCOMPARE(Walk(static_cast<Qt::Key>(key), static_cast<int>(visited.size())), visited);
  // Tab left the status box without typing into it.
  QCOMPARE(status->toPlainText(), QStringLiteral("earlier run"));
}

void KeyboardTest::enterOnTheLinkOpensIt() {
  WindowUnderTest ui;
  QVERIFY(QTest::qWaitForWindowActive(ui.window.get()));
  QList<QUrl> opened;
  // The comma operator records the URL and then returns true, so the window sees the opening as a
  // success.
  ui.window->SetUrlOpener([&](const QUrl& url) { return opened << url, true; });
  // One Shift+Tab from the address box lands on the link, the last stop before the address in
  // forward order.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
  QCOMPARE(FocusedName(), QStringLiteral("超级链接框1"));

  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);

  // Return must open exactly one URL, the chat page.
  QCOMPARE(opened, QList<QUrl>{QUrl(lumivex::ui::kChatPage)});
}

QTEST_MAIN(KeyboardTest)
#include "keyboard_test.moc"
