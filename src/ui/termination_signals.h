// SIGTERM and SIGINT turned into an ordinary close of the window.
//
// A signal handler may do next to nothing, so it only writes one byte into a
// socket pair; the event loop notices the byte and emits received(). Ending a
// session, `kill` and Ctrl+C in the starting terminal thus end the program the
// way its close box does. Once one has been received, the next one has its
// default action and ends the program at once.
#pragma once

#include <QObject>

class QSocketNotifier;

namespace lumivex::ui {

class TerminationSignals : public QObject {
  Q_OBJECT

 public:
  // One at a time: the handlers write to the sockets of the latest one. When
  // the sockets or the handlers cannot be set up, the signals keep their
  // default action.
  explicit TerminationSignals(QObject* parent = nullptr);
  ~TerminationSignals() override;

  TerminationSignals(const TerminationSignals&) = delete;
  TerminationSignals& operator=(const TerminationSignals&) = delete;

 signals:
  void received();

 private:
  void Drain();

  int sockets_[2] = {-1, -1};
  QSocketNotifier* notifier_ = nullptr;
};

}  // namespace lumivex::ui
