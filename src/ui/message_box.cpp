/*
 * Shows an ownerless box that blocks every window of the program until its OK closes it.
 */
#include "ui/message_box.h"

#include <QMessageBox>

namespace lumivex::ui {

void ShowInformation(const QString& text) {
  QMessageBox box(QMessageBox::NoIcon, QStringLiteral("信息："), text, QMessageBox::Ok);
  box.setObjectName(QStringLiteral("信息"));
  box.setWindowModality(Qt::ApplicationModal);
  box.exec();
}

}  // namespace lumivex::ui
