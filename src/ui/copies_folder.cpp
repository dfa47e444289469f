#include "ui/copies_folder.h"

#include <QStandardPaths>

#include "primitives/files/files.h"
#include "ui/text_conversion.h"

namespace lumivex::ui {

Text DefaultCopiesFolder() {
  if (!RunsInstalled()) return {};
  const QString downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
  // No download folder known (no home): the program's folder, as before.
  if (downloads.isEmpty()) return {};
  return ToText(downloads + QStringLiteral("/Lumivex"));
}

}  // namespace lumivex::ui
