// A yes-or-no choice of the window (a checkbox) kept across starts in the
// window's settings file, beside the address history.
#pragma once

#include <QString>

namespace lumivex::ui {

// The key of the rendered-copy choice (保存渲染后的网页).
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

}  // namespace lumivex::ui
