#include "ui/status_log_file.h"

#include <QSaveFile>

namespace lumivex::ui {

bool WriteStatusLog(const QString& path, const QString& shown) {
  QString log = shown;
  log.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  log.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
  // Written beside the file and renamed over it: a failed write leaves an
  // older file as it was.
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return false;
  file.write(log.toUtf8());
  return file.commit();
}

}  // namespace lumivex::ui
