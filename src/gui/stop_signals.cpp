#include "gui/stop_signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QPointer>
#include <QSocketNotifier>
#include <QWidget>
#include <csignal>

namespace gui {

namespace {

// The handler only writes the signal's number here; the event loop reads it (the self-pipe trick), so
// nothing but write() runs inside the handler.
int signalPipe[2] = {-1, -1};

void OnStopSignal(int ASignal) {
  const int saved = errno;
  const unsigned char number = static_cast<unsigned char>(ASignal);
  [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &number, 1);
  errno = saved;
}

}  // namespace

void CloseOnStopSignals(QWidget* AWindow) {
  if (signalPipe[0] >= 0 || ::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
  auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, QCoreApplication::instance());
  QObject::connect(notifier, &QSocketNotifier::activated, notifier, [window = QPointer<QWidget>(AWindow)] {
    unsigned char number = 0;
    while (::read(signalPipe[0], &number, 1) == 1) {
    }
    // Closing stops a run and waits for it; the event loops (a message box's too) end after it.
    if (window) {
      window->setProperty(kClosedBySignal, true);
      window->close();
    }
    QCoreApplication::exit(0);
  });
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) ::sigaction(signal, &action, nullptr);
}

}  // namespace gui
