// Qt's own texts (the save dialog, the buttons of message boxes) in Chinese,
// like the rest of the window.
#pragma once

class QCoreApplication;

namespace lumivex::ui {

// Loads qtbase_zh_CN from Qt's translations folder (Debian's
// qt6-translations-l10n) and installs it in `application`. False when the
// file is missing: Qt then shows its English texts.
bool InstallQtTranslations(QCoreApplication& application);

}  // namespace lumivex::ui
