// Crossing between the engine's byte texts and Qt's strings.
//
// The engine's code page on Linux is UTF-8, so a Text converts to and from a
// QString through UTF-8.
#pragma once

#include <QString>

#include "primitives/text/text.h"

namespace lumivex::ui {

QString ToQString(const Text& text);
// A QString never turns into a Text holding the byte 0: it is cut there.
Text ToText(const QString& string);

}  // namespace lumivex::ui
