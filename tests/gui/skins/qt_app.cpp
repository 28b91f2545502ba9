/*
 * Sets up one QApplication for the whole gtest run and collects Qt's log messages while it lives,
 * so tests can check them; Collect appends to a shared list under a mutex and TakeQtWarnings
 * empties it. ResourceText reads a compiled-in resource as UTF-8 text.
 */
#include "gui/skins/qt_app.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QStyleFactory>

#include <memory>
#include <mutex>

namespace skins_test {
namespace {

std::mutex gMessagesLock;
QStringList gMessages;  // guarded by gMessagesLock

// Notices of the offscreen platform that say nothing about our files.
bool IsPlatformNotice(const QString& text) {
  return text.startsWith("This plugin does not support") || text.contains("XDG_RUNTIME_DIR");
}

void Collect(QtMsgType type, const QMessageLogContext&, const QString& text) {
  // Debug and info messages are dropped, so only warnings, critical and fatal messages reach the
  // list.
  if (type == QtDebugMsg || type == QtInfoMsg || IsPlatformNotice(text)) return;
  std::lock_guard lock(gMessagesLock);
  gMessages << text;
}

class QtEnvironment : public testing::Environment {
 public:
  void SetUp() override {
    // The handler goes in before the QApplication is built, so warnings raised while the
    // application starts are caught too.
    qInstallMessageHandler(Collect);
    app_ = std::make_unique<QApplication>(argc_, argv_);
    QApplication::setStyle(QStyleFactory::create("Fusion"));
  }
  void TearDown() override {
    // The application is destroyed while Collect is still installed, so messages from its shutdown
    // are still filtered and collected.
    app_.reset();
    qInstallMessageHandler(nullptr);
  }

 private:
  int argc_ = 1;
  // QApplication keeps references to argc and argv, so they are members that live as long as app_.
  char name_[16] = "vornel_tests";
  char* argv_[2] = {name_, nullptr};
  std::unique_ptr<QApplication> app_;
};

// Registered during static initialisation, before any test runs; gtest takes ownership of the
// environment.
[[maybe_unused]] testing::Environment* const gEnvironment =
    testing::AddGlobalTestEnvironment(new QtEnvironment);

}  // namespace

QStringList TakeQtWarnings() {
  std::lock_guard lock(gMessagesLock);
  QStringList taken;
  // Swapping under the lock hands back every collected message and leaves the shared list empty
  // for the next call.
  taken.swap(gMessages);
  return taken;
}

QString ResourceText(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(file.readAll());
}

}  // namespace skins_test
