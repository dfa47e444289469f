// The window program with its save dialog open, photographed: writes a PNG of
// the whole screen to the path given as the only argument, then ends. Run it
// under a virtual X server to refresh docs/save-dialog.png:
//   LUMIVEX_HOME=$(mktemp -d) xvfb-run -a build/tests/ui/ui_save_dialog_shot docs/save-dialog.png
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
      const QPixmap screen = QGuiApplication::primaryScreen()->grabWindow(0);
      const bool saved = screen.save(output);
      if (dialog != nullptr) dialog->close();
      window.close();
      if (!saved) QCoreApplication::exit(1);
    });
    QTimer::singleShot(0, [&window] {
      window.findChild<QPushButton*>(QStringLiteral("主页面保存地址按钮"))->click();
    });
  });
}
