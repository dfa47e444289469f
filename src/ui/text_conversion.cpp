/*
 * Converts between Text and QString through UTF-8 bytes.
 */
#include "ui/text_conversion.h"

#include <QByteArray>
#include <string_view>

namespace lumivex::ui {

QString ToQString(const Text& text) {
  // The length comes from str(), so bytes after an embedded zero are converted too.
  return QString::fromUtf8(text.c_str(), static_cast<qsizetype>(text.str().size()));
}

Text ToText(const QString& string) {
  const QByteArray bytes = string.toUtf8();
  return Text::FromBytesUpToZero(
      std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

}  // namespace lumivex::ui
