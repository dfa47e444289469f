// Whether the window's runs update an earlier copy at their path (the box
// 更新已有副本), kept across starts in the window's settings file.
#pragma once

#include <QString>

namespace lumivex::ui {

// The choice kept in `settingsFile` (an INI file); off when none is kept.
bool RememberedUpdateChoice(const QString& settingsFile);
// Writes the choice at once, so that a program that is killed keeps it too.
void RememberUpdateChoice(const QString& settingsFile, bool update);

}  // namespace lumivex::ui
