#include "gui/main_thread_pump.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <atomic>

#include "base/main_thread.h"

namespace gui {

void ServeMainThreadFromQt() {
  base::MainThread::bindCurrentThread();
  static std::atomic<bool> queued{false};
  // Many hand-overs between two turns of the loop need one call: processPending runs them all.
  base::MainThread::setWakeup([] {
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr || queued.exchange(true)) return;
    QMetaObject::invokeMethod(
        app,
        [] {
          queued = false;
          base::MainThread::processPending();
        },
        Qt::QueuedConnection);
  });
}

}  // namespace gui
