// The window program with its save dialog open, photographed: writes a PNG of
// the part of the screen that the window and the dialog cover to the path
// given as the only argument, then ends. Run it under a virtual X server to
// refresh docs/save-dialog.png (one command line):
//   LANG=zh_CN.UTF-8 LUMIVEX_HOME=/tmp/lumivex
//   xvfb-run -a build/tests/ui/ui_save_dialog_shot docs/save-dialog.png
#include <QApplication>
#include <QGuiApplication>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include "ui/main_window.h"
#include "ui/program.h"

int main(int argc, char** argv) {
  const QString output = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("save-dialog.png");
  return lumivex::ui::RunWindowProgram(argc, argv, [&](lumivex::ui::MainWindow& window) {
    // Once the dialog is up and drawn, the screen is taken and the dialog
    // cancelled; the window closes after it.
    QTimer::singleShot(1500, [&window, output] {
      QWidget* dialog = QApplication::activeModalWidget();
      QRect covered = window.frameGeometry();
      if (dialog != nullptr) covered |= dialog->frameGeometry();
      covered.adjust(-8, -8, 8, 8);
      const QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(
          0, covered.x(), covered.y(), covered.width(), covered.height());
      const bool saved = shot.save(output);
      if (dialog != nullptr) dialog->close();
      window.close();
      if (!saved) QCoreApplication::exit(1);
    });
    QTimer::singleShot(0, [&window] {
      window.findChild<QPushButton*>(QStringLiteral("主页面保存地址按钮"))->click();
    });
  });
}
