/*
 * Keeps one yes-or-no choice in an INI settings file, opening the file anew on each read and
 * write.
 */
#include "ui/update_choice.h"

#include <QSettings>

namespace lumivex::ui {
namespace {

// The same key as kUpdateChoice, so both read one entry.
const QString kUpdateKey = QStringLiteral("run/updateCopy");

}  // namespace

bool RememberedUpdateChoice(const QString& settingsFile) {
  const QSettings settings(settingsFile, QSettings::IniFormat);
  return settings.value(kUpdateKey, false).toBool();
}

void RememberUpdateChoice(const QString& settingsFile, bool update) {
  QSettings settings(settingsFile, QSettings::IniFormat);
  settings.setValue(kUpdateKey, update);
  settings.sync();
}

}  // namespace lumivex::ui
