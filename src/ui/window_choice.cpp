#include "ui/window_choice.h"

#include <QSettings>

namespace lumivex::ui {

WindowChoice::WindowChoice(QString settingsFile, QString key)
    : settingsFile_(std::move(settingsFile)), key_(std::move(key)) {
  const QSettings settings(settingsFile_, QSettings::IniFormat);
  chosen_ = settings.value(key_, false).toBool();
}

void WindowChoice::Remember(bool chosen) {
  chosen_ = chosen;
  QSettings settings(settingsFile_, QSettings::IniFormat);
  settings.setValue(key_, chosen_);
  settings.sync();
}

}  // namespace lumivex::ui
