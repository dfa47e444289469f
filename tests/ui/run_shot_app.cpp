// The window before, during and after a run, photographed for the README:
// serves a small gallery on 127.0.0.1 (twenty pictures, a few of them slow,
// two missing), copies it, and writes the window as it is in the middle of
// the run and once it has ended to the first two paths given, and as it
// opens to the third, when given. Not a test: run it by hand (one command line):
//   LANG=zh_CN.UTF-8 LUMIVEX_HOME=$(mktemp -d) QT_QPA_PLATFORM=offscreen
//   build/tests/ui/ui_run_shot docs/window-running.png docs/window-finished.png docs/window.png
#include <QCoreApplication>
#include <QFileInfo>
#include <QLineEdit>
#include <QPixmap>
#include <QTimer>

#include <chrono>
#include <string>

#include "support/test_server.h"
#include "ui/main_window.h"
#include "ui/program.h"

namespace {

std::string GalleryPage() {
  std::string page = "<html><head><link rel=stylesheet href=css/gallery.css></head><body>";
  for (int i = 1; i <= 20; ++i) page += "<img src=\"photos/photo-" + std::to_string(i) + ".jpg\">";
  return page + "<img src=\"photos/lost-1.jpg\"><img src=\"photos/lost-2.jpg\"></body></html>";
}

}  // namespace

int main(int argc, char** argv) {
  // Made absolute first: the program makes its own folder the current one.
  const QString during = QFileInfo(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("window-running.png"))
                             .absoluteFilePath();
  const QString after = QFileInfo(argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral("window-finished.png"))
                            .absoluteFilePath();
  lumivex::test::TestServer server;
  server.Serve("/gallery/index.html", GalleryPage());
  server.Serve("/gallery/css/gallery.css", "img{margin:4px}", "text/css");
  for (int i = 1; i <= 20; ++i) {
    const std::string route = "/gallery/photos/photo-" + std::to_string(i) + ".jpg";
    if (i % 5 == 0) {
      server.Drip(route, std::string(120, 'j'), std::chrono::milliseconds(25), "image/jpeg");
    } else {
      server.Serve(route, std::string(40000 * i, 'j'), "image/jpeg");
    }
  }
  const QString opening = argc > 3 ? QFileInfo(QString::fromLocal8Bit(argv[3])).absoluteFilePath() : QString();
  const QString address = QString::fromStdString(server.Url("/gallery/index.html"));

  bool saved = true;
  return lumivex::ui::RunWindowProgram(argc, argv, [&](lumivex::ui::MainWindow& window) {
    QObject::connect(&window, &lumivex::ui::MainWindow::runFinished, [&window, &saved, after] {
      QTimer::singleShot(300, [&window, &saved, after] {
        saved = window.grab().save(after) && saved;
        window.close();
        if (!saved) QCoreApplication::exit(1);
      });
    });
    QTimer::singleShot(1500, [&window, &saved, during] { saved = window.grab().save(during) && saved; });
    if (!opening.isEmpty()) saved = window.grab().save(opening);
    window.findChild<QLineEdit*>(QStringLiteral("网页地址"))->setText(address);
    window.StartGrab();
  });
}
