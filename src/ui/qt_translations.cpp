#include "ui/qt_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace lumivex::ui {

bool InstallQtTranslations(QCoreApplication& application) {
  // Dates, sizes and numbers that Qt formats itself (the save dialog's
  // columns) follow the same language as its texts.
  QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
  // Owned by the application, so it lasts as long as the texts it translates.
  auto* translator = new QTranslator(&application);
  if (!translator->load(QStringLiteral("qtbase_zh_CN"),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    delete translator;
    return false;
  }
  return QCoreApplication::installTranslator(translator);
}

}  // namespace lumivex::ui
