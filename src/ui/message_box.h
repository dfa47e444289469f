// The program's message to the user when a run cannot start.
#pragma once

#include <QString>

namespace lumivex::ui {

// A modal box with no owner window, the caption "信息：", the text, one OK
// button and no icon; returns once the user has closed it.
void ShowInformation(const QString& text);

}  // namespace lumivex::ui
