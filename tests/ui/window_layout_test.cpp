// The window as it opens: its frame, every control at its place with its text
// and settings, the bundled page, the link, and the default path of start-up.
#include <QAbstractButton>
#include <QDesktopServices>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTextBrowser>
#include <QUrl>

#include "ui/window_layout.h"
#include "window_test_support.h"

using lumivex::test::Control;
using lumivex::test::WindowUnderTest;

namespace {

// The text a control shows, whatever its kind.
QString ShownText(const QWidget& control) {
  // A QTextBrowser is neither a QPlainTextEdit nor any other kind listed, so it gives an empty
  // string. Its row has a null text so the text is not compared.
  if (const auto* box = qobject_cast<const QLineEdit*>(&control)) return box->text();
  if (const auto* button = qobject_cast<const QAbstractButton*>(&control)) return button->text();
  if (const auto* group = qobject_cast<const QGroupBox*>(&control)) return group->title();
  if (const auto* label = qobject_cast<const QLabel*>(&control)) return label->text();
  if (const auto* edit = qobject_cast<const QPlainTextEdit*>(&control)) return edit->toPlainText();
  return QString();
}

// "The window opens at W × H" in the README.
QSize ReadmeWindowSize() {
  // LUMIVEX_SOURCE_DIR comes from the build. A missing file or sentence gives an invalid QSize, so
  // the size check in frame fails rather than passing.
  QFile readme(QStringLiteral(LUMIVEX_SOURCE_DIR "/README.md"));
  if (!readme.open(QIODevice::ReadOnly)) return {};
  const QRegularExpressionMatch stated =
      QRegularExpression(QStringLiteral("The window opens at (\\d+) × (\\d+)")).match(QString::fromUtf8(readme.readAll()));
  if (!stated.hasMatch()) return {};
  return QSize(stated.captured(1).toInt(), stated.captured(2).toInt());
}

}  // namespace

// Receives what the desktop would open, instead of a browser.
class UrlCatcher : public QObject {
  Q_OBJECT

 public:
  // Each URL passed to open is appended in call order.
  QList<QUrl> opened;

 public slots:
  // QDesktopServices calls this slot by the name given to setUrlHandler, so it must stay a slot
  // named open taking a const QUrl&.
  void open(const QUrl& url) { opened << url; }
};

class WindowLayoutTest : public QObject {
  Q_OBJECT

 private slots:
  void frame();
  void controlsInPlace_data();
  void controlsInPlace();
  void boxSettings();
  void recommendationPageIsBundled();
  void linkOpensChatPageOnDesktop();
  void startUpAssignsDefaultPath();
  void statusBoxTakesTheRoomOfALargerWindow();
};

void WindowLayoutTest::frame() {
  WindowUnderTest ui;
  QCOMPARE(ui.window->windowTitle(), QStringLiteral("Lumivex_v1.1 - https://lumivex.example - Lumi"));
  const Qt::WindowFlags flags = ui.window->windowFlags();
  QVERIFY(flags.testFlag(Qt::Window));
  QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
  QVERIFY(flags.testFlag(Qt::WindowSystemMenuHint));
  QVERIFY(flags.testFlag(Qt::WindowMinimizeButtonHint));
  QVERIFY(flags.testFlag(Qt::WindowMaximizeButtonHint));
  // The first size is the one the README gives; it is also the smallest, and
  // the window may grow past it.
  QCOMPARE(ui.window->size(), ReadmeWindowSize());
  // The minimum size equals the first size, so the window can't be made smaller than it opens.
  QCOMPARE(ui.window->minimumSize(), ui.window->size());
  // Maximum width and height above 4000 leave the window free to grow, including when maximised.
  QVERIFY(ui.window->maximumWidth() > 4000 && ui.window->maximumHeight() > 4000);
  QVERIFY(ui.window->windowIcon().availableSizes().size() >= 3);
}

// Each row gives a control's geometry relative to its parent, and its parent's objectName.
void WindowLayoutTest::controlsInPlace_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<QString>("parentName");  // empty: the window itself
  QTest::addColumn<QRect>("place");
  QTest::addColumn<QString>("text");        // null: not compared
  QTest::addColumn<bool>("shown");          // visible before the first run

  QTest::newRow("分组框2") << "分组框2" << "" << QRect(8, 6, 560, 98) << "今日推荐：" << true;
  QTest::newRow("超文本浏览框1") << "超文本浏览框1" << "分组框2" << QRect(1, 12, 557, 84) << QString() << true;
  QTest::newRow("标签3") << "标签3" << "" << QRect(8, 108, 64, 24) << "网页地址：" << true;
  QTest::newRow("网页地址") << "网页地址" << "" << QRect(72, 109, 280, 19) << "http://" << true;
  QTest::newRow("粘贴") << "粘贴" << "" << QRect(352, 109, 64, 20) << "粘 贴" << true;
  QTest::newRow("超级链接框1") << "超级链接框1" << "" << QRect(413, 108, 154, 22) << QString() << true;
  QTest::newRow("分组框1") << "分组框1" << "" << QRect(8, 130, 560, 208) << "运行状态" << true;
  QTest::newRow("运行状态") << "运行状态" << "分组框1" << QRect(8, 15, 544, 160) << "" << true;
  // The progress bar and the open-page button are hidden before the first run; the rest are
  // visible.
  QTest::newRow("进度条") << "进度条" << "分组框1" << QRect(8, 179, 200, 18) << QString() << false;
  QTest::newRow("进度") << "进度" << "分组框1" << QRect(214, 179, 252, 18) << "" << true;
  QTest::newRow("打开网页按钮") << "打开网页按钮" << "分组框1" << QRect(472, 177, 80, 22) << "打开网页" << false;
  QTest::newRow("主页面保存地址") << "主页面保存地址" << "" << QRect(8, 345, 472, 20) << QString() << true;
  // The path button sits over the right end of the path box: the box spans x 8 to 480 and the
  // button 448 to 480.
  QTest::newRow("主页面保存地址按钮") << "主页面保存地址按钮" << "" << QRect(448, 346, 32, 20) << "……" << true;
  QTest::newRow("开始下载") << "开始下载" << "" << QRect(487, 345, 80, 47) << "开始下载" << true;
  QTest::newRow("数据保存地址") << "数据保存地址" << "" << QRect(8, 370, 236, 20) << QString() << true;
  QTest::newRow("用浏览器补全") << "用浏览器补全" << "" << QRect(250, 371, 100, 18) << "用浏览器补全" << true;
  QTest::newRow("保存渲染后的网页") << "保存渲染后的网页" << "" << QRect(356, 370, 126, 20) << "保存渲染后的网页"
                                    << true;
  // It is placed in 分组框1 at y 0, on the group box's own title line.
  QTest::newRow("更新已有副本") << "更新已有副本" << "分组框1" << QRect(452, 0, 100, 16) << "更新已有副本" << true;
}

void WindowLayoutTest::controlsInPlace() {
  QFETCH(QString, name);
  QFETCH(QString, parentName);
  QFETCH(QRect, place);
  QFETCH(QString, text);
  QFETCH(bool, shown);
  WindowUnderTest ui;

  // findChild searches all descendants by objectName, so controls inside group boxes are found
  // too.
  const auto* control = ui.window->findChild<QWidget*>(name);
  QVERIFY(control != nullptr);
  const QWidget* parent = control->parentWidget();
  // A control placed straight on the window compares as an empty parent name.
  QCOMPARE(parent == ui.window.get() ? QString() : parent->objectName(), parentName);
  QCOMPARE(control->geometry(), place);
  QCOMPARE(control->isVisible(), shown);
  if (!text.isNull()) QCOMPARE(ShownText(*control), text);
}

void WindowLayoutTest::boxSettings() {
  WindowUnderTest ui;
  const QColor lightGrey(236, 236, 236);
  struct Box {
    const char* name;
    QColor background;
    bool readOnly;
  };
  // Only the address box is white; the two path boxes are light grey and only the data path box is
  // read-only.
  for (const Box& expected : {Box{"网页地址", Qt::white, false}, Box{"主页面保存地址", lightGrey, false},
                              Box{"数据保存地址", lightGrey, true}}) {
    const auto* box = Control<QLineEdit>(*ui.window, expected.name);
    QVERIFY2(box != nullptr, expected.name);
    QCOMPARE(box->palette().color(QPalette::Base), expected.background);
    QCOMPARE(box->palette().color(QPalette::Text), QColor(Qt::black));
    QCOMPARE(box->isReadOnly(), expected.readOnly);
    QVERIFY(box->hasFrame());
  }
  const auto* status = Control<QPlainTextEdit>(*ui.window, "运行状态");
  QCOMPARE(status->palette().color(QPalette::Base), QColor(Qt::white));
  QVERIFY(!status->isReadOnly());
  QCOMPARE(status->lineWrapMode(), QPlainTextEdit::WidgetWidth);
  // The status box wraps at its width and always shows a vertical scroll bar, even with little
  // text.
  QCOMPARE(status->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
}

void WindowLayoutTest::recommendationPageIsBundled() {
  WindowUnderTest ui;
  const auto* page = Control<QTextBrowser>(*ui.window, "超文本浏览框1");
  QVERIFY(page->isReadOnly());
  // A qrc scheme means the page is loaded from the program's compiled-in resources, not from disk
  // or the network.
  QCOMPARE(page->source().scheme(), QStringLiteral("qrc"));
  QVERIFY(page->toPlainText().contains(QStringLiteral("今日推荐")));
  QVERIFY(!page->openExternalLinks());
}

void WindowLayoutTest::linkOpensChatPageOnDesktop() {
  WindowUnderTest ui;
  auto* link = Control<QLabel>(*ui.window, "超级链接框1");
  QVERIFY(link->text().contains(QStringLiteral("程序定制：")));
  UrlCatcher catcher;
  // While the handler is set, any https URL that QDesktopServices::openUrl gets goes to
  // catcher.open instead of a browser. It is unset before comparing so later tests open URLs
  // normally.
  QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "open");

  // Emitting linkActivated directly stands in for a click on the label.
  emit link->linkActivated(lumivex::ui::kChatPage);

  QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
  QCOMPARE(catcher.opened, QList<QUrl>{QUrl(lumivex::ui::kChatPage)});
  QVERIFY(link->text().contains(lumivex::ui::kChatPage));
}

void WindowLayoutTest::startUpAssignsDefaultPath() {
  WindowUnderTest ui;
  // At start-up the window fills both paths with default number 0 and stores 1 as the next number.
  QCOMPARE(ui.Text("主页面保存地址"), ui.Home() + "/index0.html");
  QCOMPARE(ui.Text("数据保存地址"), ui.Home() + "/index0data/");
  QFile counter(ui.Home() + "/默认文件名编号.txt");
  QVERIFY(counter.open(QIODevice::ReadOnly));
  QCOMPARE(counter.readAll(), QByteArray("1"));
  QVERIFY(!ui.window->RunInProgress());
}

// Made larger, or maximised, the window gives what it gains to the status box;
// the paths, buttons and progress keep to the bottom and right edges; back at
// its first size every control is at its first place.
void WindowLayoutTest::statusBoxTakesTheRoomOfALargerWindow() {
  WindowUnderTest ui;
  const QSize first = ui.window->size();
  const auto place = [&](const char* name) {
    return ui.window->findChild<QWidget*>(QString::fromUtf8(name))->geometry();
  };
  const QRect statusBefore = place("运行状态");
  const QRect startBefore = place("开始下载");
  const QRect dataPathBefore = place("数据保存地址");
  const QRect labelBefore = place("标签3");
  const QRect choiceBefore = place("用浏览器补全");

  // The window grows by 300 wide and 200 high, and each check below shifts, stretches or keeps a
  // place by those amounts.
  ui.window->resize(first + QSize(300, 200));

  QCOMPARE(place("运行状态").size(), statusBefore.size() + QSize(300, 200));
  QCOMPARE(place("开始下载"), startBefore.translated(300, 200));
  // adjusted(0, 200, 300, 200) moves the box down 200 and widens it by 300: (8, 370, 236, 20)
  // becomes (8, 570, 536, 20).
  QCOMPARE(place("数据保存地址"), dataPathBefore.adjusted(0, 200, 300, 200));
  QCOMPARE(place("用浏览器补全"), choiceBefore.translated(300, 200));
  // The progress bar only moves down, from 179 to 379 in the group box. The update choice only
  // moves right, from x 452 to 752.
  QCOMPARE(place("进度条").y(), 179 + 200);
  QCOMPARE(place("标签3"), labelBefore);
  QCOMPARE(place("更新已有副本").x(), 452 + 300);
  for (const char* name : {"开始下载", "数据保存地址", "用浏览器补全", "主页面保存地址按钮", "粘贴", "超级链接框1"}) {
    QVERIFY2(ui.window->rect().contains(place(name)), name);
  }

  ui.window->showMaximized();
  // Maximising completes through the event loop, so it is polled. Only a status box at least as
  // tall as before is required, since the screen size is not fixed.
  QTRY_VERIFY(ui.window->isMaximized());
  QVERIFY(place("运行状态").height() >= statusBefore.height());

  ui.window->showNormal();
  ui.window->resize(first);
  // After showNormal and a resize back, the places settle through the event loop, so the status
  // box is polled before the start button is compared.
  QTRY_COMPARE(place("运行状态"), statusBefore);
  QCOMPARE(place("开始下载"), startBefore);
}

QTEST_MAIN(WindowLayoutTest)
#include "window_layout_test.moc"
