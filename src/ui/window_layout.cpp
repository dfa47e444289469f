#include "ui/window_layout.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTextBrowser>
#include <QUrl>
#include <QWidget>

#include <algorithm>
#include <utility>
#include <vector>

#include "grab/run/progress_report.h"
#include "ui/text_conversion.h"

// Resources live in a static library: nothing would keep them linked in
// unless they are registered by name.
static void RegisterWindowResources() { Q_INIT_RESOURCE(lumivex); }

namespace lumivex::ui {
namespace {

// The client area the controls are placed in at the window's first size;
// the desktop adds its title bar and frame around it.
constexpr int kClientWidth = 576;
constexpr int kClientHeight = 400;

const QColor kLightGrey(236, 236, 236);

void SetBoxColours(QWidget& box, const QColor& background) {
  QPalette palette = box.palette();
  palette.setColor(QPalette::Base, background);
  palette.setColor(QPalette::Text, Qt::black);
  box.setPalette(palette);
}

// Each control keeps its place at the window's first size; FollowWindowSize
// works from it.
constexpr const char* kFirstPlace = "lumivexFirstPlace";

template <typename Widget, typename... Arguments>
Widget* MakeControl(QWidget& parent, const char* name, QRect place, Arguments&&... arguments) {
  auto* widget = new Widget(std::forward<Arguments>(arguments)..., &parent);
  widget->setObjectName(QString::fromUtf8(name));
  widget->setGeometry(place);
  widget->setProperty(kFirstPlace, place);
  return widget;
}

// How a control follows the window's size: what the client area gains is
// added to its width or height, or moves it right or down.
enum Follow : unsigned {
  kStays = 0,
  kWider = 1,
  kTaller = 2,
  kRight = 4,
  kDown = 8,
};

std::vector<std::pair<QWidget*, unsigned>> FollowRules(const WindowControls& c) {
  return {
      {c.recommendationGroup, kWider},
      {c.recommendationPage, kWider},
      {c.addressLabel, kStays},
      {c.pageAddress, kWider},
      {c.paste, kRight},
      {c.customProgramsLink, kRight},
      {c.statusGroup, kWider | kTaller},
      {c.status, kWider | kTaller},
      {c.progressBar, kDown},
      {c.progressLabel, kWider | kDown},
      {c.openPage, kRight | kDown},
      {c.mainPagePath, kWider | kDown},
      {c.browse, kRight | kDown},
      {c.start, kRight | kDown},
      {c.dataPath, kWider | kDown},
      {c.updateCopy, kRight},
      {c.useBrowser, kRight | kDown},
      {c.renderedCopy, kRight | kDown},
  };
}

QLineEdit* MakeEditBox(QWidget& parent, const char* name, QRect place, const QString& text,
                       const QColor& background) {
  auto* box = MakeControl<QLineEdit>(parent, name, place, text);
  box->setTextMargins(1, 0, 1, 0);
  SetBoxColours(*box, background);
  return box;
}

QTextBrowser* MakeRecommendationPage(QGroupBox& group) {
  auto* page = MakeControl<QTextBrowser>(group, "超文本浏览框1", QRect(1, 12, 557, 84));
  // The page is bundled: the panel never reaches out to the network, and a
  // link in it does not take the user anywhere.
  page->setOpenLinks(false);
  page->setOpenExternalLinks(false);
  page->setSource(QUrl(QStringLiteral("qrc:/lumivex/today.html")));
  return page;
}

QLabel* MakeCustomProgramsLink(QWidget& parent) {
  auto* link = MakeControl<QLabel>(parent, "超级链接框1", QRect(413, 108, 154, 22));
  link->setTextFormat(Qt::RichText);
  link->setText(QStringLiteral("<a href=\"%1\">程序定制：%2</a>").arg(kChatPage, kMakerNickname));
  // Qt's keyboard access to links inside a label keeps Shift+Tab walking
  // within the label for good; the label takes the focus as a whole instead,
  // shows it with a dotted frame, and the window opens the link on Enter.
  link->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
  link->setFocusPolicy(Qt::StrongFocus);
  link->setStyleSheet(QStringLiteral("QLabel { border: 1px solid transparent; }"
                                     "QLabel:focus { border: 1px dotted palette(text); }"));
  link->setToolTip(kChatPage);
  return link;
}

QPlainTextEdit* MakeStatusBox(QGroupBox& group) {
  // Under it, inside the same group, the progress of a run.
  auto* status = MakeControl<QPlainTextEdit>(group, "运行状态", QRect(8, 15, 544, 160));
  status->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  status->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  status->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // The log holds no tabs worth typing; Tab moves on, as everywhere else.
  status->setTabChangesFocus(true);
  SetBoxColours(*status, Qt::white);
  return status;
}

QIcon WindowIcon() {
  QIcon icon;
  for (const int size : {16, 24, 32, 48, 64, 128, 256}) {
    icon.addFile(QStringLiteral(":/lumivex/icons/lumivex-%1.png").arg(size), QSize(size, size));
  }
  return icon;
}

void SetUpWindowFrame(QWidget& window) {
  RegisterWindowResources();
  window.setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                        Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint |
                        Qt::WindowCloseButtonHint);
  window.resize(kClientWidth, kClientHeight);
  window.setMinimumSize(kClientWidth, kClientHeight);
  window.setBackgroundRole(QPalette::Window);
  window.setAutoFillBackground(true);
  window.setWindowTitle(kWindowTitle);
  window.setWindowIcon(WindowIcon());
}

// The order a keyboard user meets the controls in; every box is on it (the
// read-only data path box too: its path can be selected and copied). The
// recommendation page takes the focus only when clicked: it has nothing to
// type into.
void SetTabOrder(const WindowControls& c) {
  c.recommendationPage->setFocusPolicy(Qt::ClickFocus);
  QWidget* const order[] = {c.pageAddress, c.paste,      c.mainPagePath, c.browse,     c.dataPath,
                            c.useBrowser,  c.renderedCopy, c.updateCopy,   c.start,      c.status,
                            c.openPage,    c.customProgramsLink};
  for (std::size_t i = 0; i + 1 < std::size(order); ++i) QWidget::setTabOrder(order[i], order[i + 1]);
}

}  // namespace

WindowControls BuildWindow(QWidget& window) {
  SetUpWindowFrame(window);
  WindowControls c;
  c.recommendationGroup =
      MakeControl<QGroupBox>(window, "分组框2", QRect(8, 6, 560, 98), QStringLiteral("今日推荐："));
  c.recommendationPage = MakeRecommendationPage(*c.recommendationGroup);

  c.addressLabel =
      MakeControl<QLabel>(window, "标签3", QRect(8, 108, 64, 24), QStringLiteral("网页地址："));
  c.pageAddress =
      MakeEditBox(window, "网页地址", QRect(72, 109, 280, 19), QStringLiteral("http://"), Qt::white);
  c.paste = MakeControl<QPushButton>(window, "粘贴", QRect(352, 109, 64, 20), QStringLiteral("粘 贴"));
  c.customProgramsLink = MakeCustomProgramsLink(window);

  c.statusGroup =
      MakeControl<QGroupBox>(window, "分组框1", QRect(8, 130, 560, 208), QStringLiteral("运行状态"));
  c.status = MakeStatusBox(*c.statusGroup);
  c.progressBar = MakeControl<QProgressBar>(*c.statusGroup, "进度条", QRect(8, 179, 200, 18));
  c.progressBar->setRange(0, 1);
  c.progressBar->setValue(0);
  c.progressBar->setTextVisible(false);
  c.progressBar->setFocusPolicy(Qt::NoFocus);
  // An empty bar under the log looks like one more box to type into: it
  // comes with the first run, and its figures beside it.
  c.progressBar->hide();
  c.progressLabel = MakeControl<QLabel>(*c.statusGroup, "进度", QRect(214, 179, 252, 18));
  c.openPage = MakeControl<QPushButton>(*c.statusGroup, "打开网页按钮", QRect(472, 177, 80, 22),
                                        QStringLiteral("打开网页"));
  c.openPage->setToolTip(QStringLiteral("在浏览器中打开保存的网页"));
  c.openPage->hide();
  // In the title row of the status box, where it says what the next run does
  // with the copy already at the path.
  c.updateCopy = MakeControl<QCheckBox>(*c.statusGroup, "更新已有副本", QRect(452, 0, 100, 16),
                                        QStringLiteral("更新已有副本"));
  c.updateCopy->setToolTip(QStringLiteral(
      "保存路径上已有同一网页的副本时，只下载服务器上改变了的文件，未改变的沿用原有副本中的文件"));

  c.mainPagePath = MakeEditBox(window, "主页面保存地址", QRect(8, 345, 472, 20), kChooseMainPagePath,
                               kLightGrey);
  // Made after the path box so that it lies over the box's right end.
  c.browse = MakeControl<QPushButton>(window, "主页面保存地址按钮", QRect(448, 346, 32, 20),
                                      QStringLiteral("……"));
  c.start = MakeControl<QPushButton>(window, "开始下载", QRect(487, 345, 80, 47),
                                     QStringLiteral("开始下载"));
  // The data path is derived and read-only: it gives up the room at its right end.
  c.dataPath = MakeEditBox(window, "数据保存地址", QRect(8, 370, 236, 20), QString(), kLightGrey);
  c.dataPath->setReadOnly(true);
  c.useBrowser = MakeControl<QCheckBox>(window, "用浏览器补全", QRect(250, 371, 100, 18),
                                        QStringLiteral("用浏览器补全"));
  c.useBrowser->setToolTip(QStringLiteral("静态下载之后在浏览器中打开原网页，补下它运行时请求的资源"));
  c.renderedCopy = MakeControl<QCheckBox>(window, "保存渲染后的网页", QRect(356, 370, 126, 20),
                                          QStringLiteral("保存渲染后的网页"));
  c.renderedCopy->setToolTip(QStringLiteral("在浏览器中运行网页的脚本后保存它显示的网页，并在浏览器中检查副本"));

  SetTabOrder(c);
  c.pageAddress->setFocus();
  c.pageAddress->selectAll();
  return c;
}

void FollowWindowSize(const WindowControls& controls, QSize client) {
  const int wider = std::max(0, client.width() - kClientWidth);
  const int taller = std::max(0, client.height() - kClientHeight);
  for (const auto& [control, rule] : FollowRules(controls)) {
    QRect place = control->property(kFirstPlace).toRect();
    if (rule & kWider) place.setWidth(place.width() + wider);
    if (rule & kTaller) place.setHeight(place.height() + taller);
    if (rule & kRight) place.translate(wider, 0);
    if (rule & kDown) place.translate(0, taller);
    control->setGeometry(place);
  }
}

void ShowRunInProgress(const WindowControls& controls, bool inProgress) {
  // During a run the start button stops it.
  controls.start->setText(inProgress ? kStopButtonText : QStringLiteral("开始下载"));
  controls.start->setEnabled(true);
  SetBoxColours(*controls.pageAddress, inProgress ? kLightGrey : QColor(Qt::white));
  if (!inProgress) return;
  controls.progressBar->show();
  controls.progressBar->setTextVisible(false);
  controls.progressBar->setStyleSheet(QString());
  controls.progressLabel->setStyleSheet(QString());
  controls.progressLabel->setToolTip(QString());
}

void ShowCopyIncomplete(const WindowControls& controls, int notSaved) {
  controls.progressBar->setFormat(kIncompleteCopyText);
  controls.progressBar->setTextVisible(true);
  controls.progressBar->setStyleSheet(QStringLiteral(
      "QProgressBar { border: 1px solid #C00000; color: #C00000; text-align: center; }"
      "QProgressBar::chunk { background-color: #F0B0B0; }"));
  controls.progressLabel->setStyleSheet(QStringLiteral("QLabel { color: #C00000; }"));
  controls.progressLabel->setToolTip(ToQString(IncompleteCopyLine(notSaved)));
}

}  // namespace lumivex::ui
