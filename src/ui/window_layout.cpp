#include "ui/window_layout.h"

#include <QGroupBox>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBrowser>
#include <QUrl>
#include <QWidget>

// Resources live in a static library: nothing would keep them linked in
// unless they are registered by name.
static void RegisterWindowResources() { Q_INIT_RESOURCE(lumivex); }

namespace lumivex::ui {
namespace {

// The outer size is 582 × 430 with a thin fixed frame of 3 pixels and a title
// bar of 24: this is the client area the controls are placed in.
constexpr int kClientWidth = 576;
constexpr int kClientHeight = 400;

const QColor kLightGrey(236, 236, 236);

void SetBoxColours(QWidget& box, const QColor& background) {
  QPalette palette = box.palette();
  palette.setColor(QPalette::Base, background);
  palette.setColor(QPalette::Text, Qt::black);
  box.setPalette(palette);
}

template <typename Widget, typename... Arguments>
Widget* MakeControl(QWidget& parent, const char* name, QRect place, Arguments&&... arguments) {
  auto* widget = new Widget(std::forward<Arguments>(arguments)..., &parent);
  widget->setObjectName(QString::fromUtf8(name));
  widget->setGeometry(place);
  return widget;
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
  auto* status = MakeControl<QPlainTextEdit>(group, "运行状态", QRect(8, 15, 544, 184));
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
                        Qt::WindowCloseButtonHint);
  window.setFixedSize(kClientWidth, kClientHeight);
  window.setBackgroundRole(QPalette::Window);
  window.setAutoFillBackground(true);
  window.setWindowTitle(kWindowTitle);
  window.setWindowIcon(WindowIcon());
}

// The order a keyboard user meets the controls in. The recommendation page
// and the read-only data path box take the focus only when clicked: neither
// has anything to type into.
void SetTabOrder(const WindowControls& c) {
  c.recommendationPage->setFocusPolicy(Qt::ClickFocus);
  c.dataPath->setFocusPolicy(Qt::ClickFocus);
  QWidget* const order[] = {c.pageAddress, c.paste, c.mainPagePath, c.browse,
                            c.start,       c.status, c.customProgramsLink};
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

  c.mainPagePath = MakeEditBox(window, "主页面保存地址", QRect(8, 345, 472, 20), kChooseMainPagePath,
                               kLightGrey);
  // Made after the path box so that it lies over the box's right end.
  c.browse = MakeControl<QPushButton>(window, "主页面保存地址按钮", QRect(448, 346, 32, 20),
                                      QStringLiteral("……"));
  c.start = MakeControl<QPushButton>(window, "开始下载", QRect(487, 345, 80, 47),
                                     QStringLiteral("开始下载"));
  c.dataPath = MakeEditBox(window, "数据保存地址", QRect(8, 370, 472, 20), QString(), kLightGrey);
  c.dataPath->setReadOnly(true);

  SetTabOrder(c);
  c.pageAddress->setFocus();
  c.pageAddress->selectAll();
  return c;
}

void ShowRunInProgress(const WindowControls& controls, bool inProgress) {
  // During a run the start button stops it.
  controls.start->setText(inProgress ? kStopButtonText : QStringLiteral("开始下载"));
  controls.start->setEnabled(true);
  SetBoxColours(*controls.pageAddress, inProgress ? kLightGrey : QColor(Qt::white));
}

}  // namespace lumivex::ui
