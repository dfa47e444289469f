/*
 * Keeps a checkbox's yes-or-no state in an INI settings file: the constructor loads it, Remember
 * stores and flushes it, and KeepChoiceOf ties a box to both.
 */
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

void KeepChoiceOf(QCheckBox& box, const QString& settingsFile, const QString& key) {
  box.setChecked(WindowChoice(settingsFile, key).Chosen());
  // The lambda copies the path and key, so it outlives the caller's strings.
  QObject::connect(&box, &QCheckBox::toggled, &box,
                   [settingsFile, key](bool chosen) { WindowChoice(settingsFile, key).Remember(chosen); });
}

}  // namespace lumivex::ui
