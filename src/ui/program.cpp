#include "ui/program.h"

#include <chrono>
#include <cstdlib>

#include <QApplication>
#include <QDir>

#include "primitives/files/files.h"
#include "ui/main_window.h"
#include "ui/qt_translations.h"
#include "ui/termination_signals.h"
#include "ui/text_conversion.h"

namespace lumivex::ui {
namespace {

constexpr std::chrono::seconds kFinishAfterCloseWithin{30};

}  // namespace

int RunWindowProgram(int argc, char** argv, const std::function<void(MainWindow&)>& afterShown) {
  QApplication application(argc, argv);
  QApplication::setQuitOnLastWindowClosed(true);
  // Ties the window to lumivex.desktop (its name and icon in the desktop's
  // task bar).
  QGuiApplication::setDesktopFileName(QStringLiteral("lumivex"));
  InstallQtTranslations(application);

  // The counter file, the list files and relative main page paths all live
  // in the program's folder.
  QDir::setCurrent(ToQString(RunDirectory()));

  // Caught before the window exists, so a signal never ends the program by
  // its default action once the window has touched the counter file.
  TerminationSignals terminationSignals;

  // The job state is the window's: it goes when the window goes.
  MainWindow window;
  // A signal is no user who could answer the question of a close during a run.
  QObject::connect(&terminationSignals, &TerminationSignals::received, &window,
                   [&window] { window.CloseWithoutAsking(); });
  window.show();
  if (afterShown) afterShown(window);

  const int exitCode = QApplication::exec();
  // Closing during a run asked it to stop: it abandons its fetches within a
  // second and then finishes its copy from what was saved, which is waited
  // for. A run that still does not end (a file system that hangs) is left
  // behind: the process ends, and the older copy stays as it was. A second
  // termination signal meanwhile ends the program at once.
  if (window.RunInProgress() && !window.WaitForRunEnd(kFinishAfterCloseWithin)) std::quick_exit(exitCode);
  return exitCode;
}

}  // namespace lumivex::ui
