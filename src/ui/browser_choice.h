// The 用浏览器补全 choice: whether runs started from the window consult a
// browser for what the page asks for while it runs. Kept in the window's
// settings file, beside the address history, so that it outlives the window.
#pragma once

#include <QString>

namespace lumivex::ui {

// The kept choice in `settingsFile` (an INI file); off when none is kept.
bool ReadBrowserChoice(const QString& settingsFile);
// Writes the choice at once, so that a program that is killed keeps it too.
void WriteBrowserChoice(const QString& settingsFile, bool useBrowser);

}  // namespace lumivex::ui
