// The boxes as a run reaches them from its worker thread: every call carried
// out on the window's thread, the status log's CR LF kept, and a closed set of
// boxes letting a waiting worker go.
#include <atomic>
#include <thread>

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTest>

#include "ui/window_run_controls.h"

using lumivex::Text;
using lumivex::ui::RunBoxes;
using lumivex::ui::WindowRunControls;

namespace {

struct Boxes {
  QLineEdit pageAddress{QStringLiteral("http://a.example/")};
  QLineEdit mainPagePath;
  QLineEdit dataPath;
  QPlainTextEdit status;
  QProgressBar progressBar;
  QLabel progressLabel;

  RunBoxes ForRun() {
    return RunBoxes{&pageAddress, &mainPagePath, &dataPath, &status, &progressBar, &progressLabel};
  }
};

// Runs `work` on a thread of its own while this thread keeps its events going.
template <typename Work>
void OnWorker(Work work) {
  std::atomic<bool> done{false};
  std::thread worker([&] {
    work();
    done = true;
  });
  QTRY_VERIFY_WITH_TIMEOUT(done.load(), 30000);
  worker.join();
}

}  // namespace

class WindowRunControlsTest : public QObject {
  Q_OBJECT

 private slots:
  void workerCallsReachTheBoxes();
  void callsOnWindowThreadActAtOnce();
  void closeLetsWaitingWorkerGo();
  void progressNeverHoldsTheWorker();
};

void WindowRunControlsTest::workerCallsReachTheBoxes() {
  Boxes boxes;
  WindowRunControls controls(boxes.ForRun());
  Text address, path, status;

  OnWorker([&] {
    address = controls.PageAddress();
    controls.SetPageAddressReadOnly(true);
    controls.SetMainPagePath("/site/页面.html");
    path = controls.MainPagePath();
    controls.SetDataPath("/site/页面data/");
    controls.SetStatusText("earlier\r\n");
    controls.AppendStatusText("开始下载网页\r\n");
    controls.AppendStatusText("运行完成！");
    status = controls.StatusText();
  });

  QCOMPARE(QString::fromStdString(address.str()), QStringLiteral("http://a.example/"));
  QVERIFY(boxes.pageAddress.isReadOnly());
  QCOMPARE(QString::fromStdString(path.str()), QStringLiteral("/site/页面.html"));
  QCOMPARE(boxes.dataPath.text(), QStringLiteral("/site/页面data/"));
  // Lines on screen, CR LF for the run.
  QCOMPARE(boxes.status.toPlainText(), QStringLiteral("earlier\n开始下载网页\n运行完成！"));
  QCOMPARE(status.str(), std::string("earlier\r\n开始下载网页\r\n运行完成！"));
}

void WindowRunControlsTest::callsOnWindowThreadActAtOnce() {
  Boxes boxes;
  WindowRunControls controls(boxes.ForRun());
  controls.SetMainPagePath("/here.html");
  controls.AppendStatusText("line\r\n");
  QCOMPARE(boxes.mainPagePath.text(), QStringLiteral("/here.html"));
  QCOMPARE(controls.StatusText().str(), std::string("line\r\n"));
}

void WindowRunControlsTest::closeLetsWaitingWorkerGo() {
  Boxes boxes;
  WindowRunControls controls(boxes.ForRun());
  Text address = "unset";
  std::thread worker([&] {
    controls.SetMainPagePath("/late.html");
    address = controls.PageAddress();
  });
  // This thread takes no events meanwhile: the worker waits until Close().
  std::this_thread::sleep_for(std::chrono::milliseconds(50));

  controls.Close();
  worker.join();
  QCoreApplication::processEvents();

  QVERIFY(address.empty());
  QCOMPARE(boxes.mainPagePath.text(), QString());
  controls.SetDataPath("/after-close/");
  QCOMPARE(boxes.dataPath.text(), QString());
}

// Progress reports return at once even while the window's thread is busy;
// once it gets to them, it shows the latest, those in between dropped.
void WindowRunControlsTest::progressNeverHoldsTheWorker() {
  Boxes boxes;
  WindowRunControls controls(boxes.ForRun());
  std::thread worker([&] {
    for (int done = 0; done <= 500; ++done) controls.ReportProgress({done, 500, std::uint64_t(done) * 2048, done == 500});
  });
  // The window's thread runs no events until the worker is through.
  worker.join();
  QCOMPARE(boxes.progressLabel.text(), QString());

  QTRY_COMPARE(boxes.progressLabel.text(), QStringLiteral("已完成 500 / 500 个文件，1000.0 KB"));
  QCOMPARE(boxes.progressBar.maximum(), 500);
  QCOMPARE(boxes.progressBar.value(), 500);

  // Closed, the boxes take no more figures.
  controls.Close();
  OnWorker([&] { controls.ReportProgress({1, 2, 0, false}); });
  QTest::qWait(50);
  QCOMPARE(boxes.progressBar.value(), 500);
}

QTEST_MAIN(WindowRunControlsTest)
#include "window_run_controls_test.moc"
