// The controls of the main window, each at its place and size, with its initial
// text and settings. Every widget's object name is the control's name, which
// is how the tests find them.
#pragma once

#include <QSize>
#include <QString>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTextBrowser;
class QWidget;

namespace lumivex::ui {

// The window's web address and the nickname in its title; the link label's
// target is our chat page.
inline const QString kMakerAddress = QStringLiteral("https://lumivex.example");
inline const QString kMakerNickname = QStringLiteral("Lumi");
inline const QString kChatPage = QStringLiteral("https://lumivex.example/chat");
inline const QString kWindowTitle =
    QStringLiteral("Lumivex_v1.1 - ") + kMakerAddress + QStringLiteral(" - ") + kMakerNickname;

// The initial text of 主页面保存地址, replaced at start-up by the default path.
inline const QString kChooseMainPagePath = QStringLiteral("选择主页面保存地址");

struct WindowControls {
  QGroupBox* recommendationGroup = nullptr;  // 分组框2
  QTextBrowser* recommendationPage = nullptr;  // 超文本浏览框1
  QLabel* addressLabel = nullptr;            // 标签3
  QLineEdit* pageAddress = nullptr;          // 网页地址
  QPushButton* paste = nullptr;              // 粘贴
  QLabel* customProgramsLink = nullptr;      // 超级链接框1
  QGroupBox* statusGroup = nullptr;          // 分组框1
  QPlainTextEdit* status = nullptr;          // 运行状态
  QLineEdit* mainPagePath = nullptr;         // 主页面保存地址
  QPushButton* browse = nullptr;             // 主页面保存地址按钮
  QPushButton* start = nullptr;              // 开始下载
  QLineEdit* dataPath = nullptr;             // 数据保存地址
  QCheckBox* useBrowser = nullptr;           // 用浏览器补全, beside the data path
  QCheckBox* renderedCopy = nullptr;         // 保存渲染后的网页, beside the data path
  QProgressBar* progressBar = nullptr;       // 进度条, under the status box; hidden until a run starts
  QLabel* progressLabel = nullptr;           // 进度: "已完成 n / N 个文件，x MB"
  QPushButton* openPage = nullptr;           // 打开网页按钮, beside the progress; shown once a copy is saved
  QCheckBox* updateCopy = nullptr;           // 更新已有副本, at the right end of the status box's title row
};

// Gives `window` its frame (close, minimise and maximise boxes, dialog
// background, title, icon, and a first client area that makes an outer size
// of 576 × 400 inside the desktop's frame, which is also the smallest it can
// be made) and creates the
// controls as its children. Tab goes address → paste → main page path →
// browse → data path → 用浏览器补全 → 保存渲染后的网页 → update → start → status → link and round again; the focus
// starts in the address box with its text selected, so typing replaces the
// "http://" it starts with.
WindowControls BuildWindow(QWidget& window);

// Places the controls for a client area of `client`: what the window gains
// over its first size goes to the status box (and the boxes beside and above
// it grow as wide); the path boxes, the buttons and the progress stay along
// the bottom and right edges.
void FollowWindowSize(const WindowControls& controls, QSize client);

// What 开始下载 reads while a run goes on: pressing it then stops the run.
inline const QString kStopButtonText = QStringLiteral("停止");

// While a run goes on, 开始下载 reads kStopButtonText and the address box,
// which the run holds read-only, looks it: grey like the other boxes the user
// cannot change now. `false` restores both. A run's start also shows the
// progress bar and takes back what ShowCopyIncomplete marked.
void ShowRunInProgress(const WindowControls& controls, bool inProgress);

// What the bar reads over a copy that lacks resources: red, so that an
// incomplete copy never looks like a finished one.
inline const QString kIncompleteCopyText = QStringLiteral("副本不完整");

// After a run whose copy lacks `notSaved` resources: the bar reads
// kIncompleteCopyText in red, and the figures beside it turn red too.
void ShowCopyIncomplete(const WindowControls& controls, int notSaved);

}  // namespace lumivex::ui
