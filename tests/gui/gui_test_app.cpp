#include "gui/gui_test_app.h"

#include <QElapsedTimer>
#include <QThread>
#include <cstdlib>
#include <memory>

#include <gtest/gtest.h>

#include "base/main_thread.h"
#include "gui/qt_translations.h"

namespace gui::testing {

namespace {

std::unique_ptr<QApplication> application;

// Ends the application while the test program still runs: destroyed among the static objects after
// main, it would find Qt's own statics gone already.
class TApplicationEnvironment : public ::testing::Environment {
 public:
  void TearDown() override { application.reset(); }
};

}  // namespace

QApplication& App() {
  static int argc = 1;
  static char name[] = "vornel-test";
  static char* argv[] = {name, nullptr};
  if (!application) {
    QApplication::setStyle(QStringLiteral("Fusion"));  // as the program does
    application = std::make_unique<QApplication>(argc, argv);
    InstallQtTranslations(*application);
    ::testing::AddGlobalTestEnvironment(new TApplicationEnvironment);  // gtest owns it
  }
  return *application;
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
