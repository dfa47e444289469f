// The window program with a run started at once on the address given as the
// only argument: lets a test end the program in the middle of a run, the way
// `lumivex` ends, without reaching into a window it cannot see.
#include <QLineEdit>
#include <QString>

#include "ui/main_window.h"
#include "ui/program.h"

int main(int argc, char** argv) {
  const QString address = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
  return lumivex::ui::RunWindowProgram(argc, argv, [&](lumivex::ui::MainWindow& window) {
    window.findChild<QLineEdit*>(QStringLiteral("网页地址"))->setText(address);
    window.StartGrab();
  });
}
