#include "gui/gui_test_app.h"

#include <QElapsedTimer>
#include <QThread>
#include <cstdlib>
#include <memory>

#include "base/main_thread.h"

namespace gui::testing {

QApplication& App() {
  static int argc = 1;
  static char name[] = "vornel-test";
  static char* argv[] = {name, nullptr};
  static const std::unique_ptr<QApplication> app = std::make_unique<QApplication>(argc, argv);
  return *app;
}

bool PumpUntil(const std::function<bool()>& pred, int timeoutMs) {
  QElapsedTimer timer;
  timer.start();
  for (;;) {
    base::MainThread::processPending();
    QApplication::processEvents();
    if (pred()) return true;
    if (timer.elapsed() > timeoutMs) return false;
    QThread::msleep(2);
  }
}

bool NearColour(QRgb a, QRgb b, int tolerance) {
  return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
         std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

}  // namespace gui::testing
