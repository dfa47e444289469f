// A yes-or-no choice of the window (a checkbox) kept across starts in the
// window's settings file, beside the address history.
#pragma once

#include <QCheckBox>
#include <QString>

namespace lumivex::ui {

// The keys of the window's choices: 用浏览器补全, 更新已有副本, 保存渲染后的网页.
inline const QString kBrowserChoice = QStringLiteral("run/browser");
inline const QString kUpdateChoice = QStringLiteral("run/updateCopy");
inline const QString kRenderedCopyChoice = QStringLiteral("choices/renderedCopy");

class WindowChoice {
 public:
  // Reads the choice `key` from `settingsFile` (an INI file); not there: no.
  WindowChoice(QString settingsFile, QString key);

  bool Chosen() const { return chosen_; }
  // Keeps `chosen` and writes it at once, so that a program that is killed
  // keeps it too.
  void Remember(bool chosen);

 private:
  QString settingsFile_;
  QString key_;
  bool chosen_ = false;
};

// `box` shows the choice kept under `key` and keeps every change of it.
void KeepChoiceOf(QCheckBox& box, const QString& settingsFile, const QString& key);

}  // namespace lumivex::ui
