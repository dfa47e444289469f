/*
 * Reads and writes the run/browser flag in the window's INI settings file, off when it is not
 * kept.
 */
#include "ui/browser_choice.h"

#include <QSettings>

namespace lumivex::ui {
namespace {

const QString kBrowserKey = QStringLiteral("run/browser");

}  // namespace

bool ReadBrowserChoice(const QString& settingsFile) {
  return QSettings(settingsFile, QSettings::IniFormat).value(kBrowserKey, false).toBool();
}

void WriteBrowserChoice(const QString& settingsFile, bool useBrowser) {
  QSettings settings(settingsFile, QSettings::IniFormat);
  settings.setValue(kBrowserKey, useBrowser);
  // sync pushes the value to the file before the function returns.
  settings.sync();
}

}  // namespace lumivex::ui
