#include "gui/desktop_services.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QVariantMap>
#include <cerrno>
#include <cstring>
#include <thread>

#include "base/main_thread.h"

#include "gui/qt_text.h"
#include "player/output/sound_file.h"

namespace gui {

namespace {

// Runs the opener on APath and waits for it; "" when it succeeded, else why not. A handler that keeps
// running (some browsers stay in the foreground) is simply waited for on this thread.
std::string RunOpener(const std::string& AOpener, const std::string& APath) {
  char* argv[] = {const_cast<char*>(AOpener.c_str()), const_cast<char*>(APath.c_str()), nullptr};
  pid_t pid = -1;
  if (const int error = ::posix_spawnp(&pid, AOpener.c_str(), nullptr, nullptr, argv, environ); error != 0)
    return "找不到 " + AOpener + "：" + std::strerror(error);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return {};  // reaped elsewhere: its outcome is unknown, so nothing is said
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return {};
  if (WIFEXITED(status)) return AOpener + " 没有成功，退出码 " + std::to_string(WEXITSTATUS(status));
  return AOpener + " 被信号 " + std::to_string(WTERMSIG(status)) + " 结束";
}

}  // namespace

void TQtDesktop::Open(const std::string& APath) {
  const std::string opener = "xdg-open";
  std::thread([opener, APath, self = std::weak_ptr<TQtDesktop*>(self_)] {
    std::string reason = RunOpener(opener, APath);
    if (reason.empty()) return;
    base::MainThread::post([self, APath, reason] {
      const std::shared_ptr<TQtDesktop*> desktop = self.lock();
      if (desktop && (*desktop)->OnOpenFailed) (*desktop)->OnOpenFailed(APath, reason);
    });
  }).detach();
}

void TQtDesktop::OpenFolder(const std::string& AFolder) { Open(AFolder); }

void TQtDesktop::OpenDocument(const std::string& AFile) { Open(AFile); }

void TQtDesktop::OpenUrl(const std::string& AUrl) { Open(AUrl); }

void TQtDesktop::Notify(const std::string& ATitle, const std::string& AText) {
  // A person looking at the window reads its status bar.
  if (QApplication::activeWindow() != nullptr) return;
  QDBusConnection bus = bus_.value_or(QDBusConnection::sessionBus());
  if (!bus.isConnected()) return;  // no desktop to tell: the status bar says it
  QDBusMessage call = QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("/org/freedesktop/Notifications"),
      QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
  call << ToQ(ATitle) << quint32(0) << QStringLiteral("vornel") << ToQ(ATitle) << ToQ(AText) << QStringList()
       << QVariantMap() << qint32(-1);
  // Not waited for: a desktop without a notification service simply shows nothing.
  bus.call(call, QDBus::NoBlock);
}

bool TLogindPower::PowerOff(std::string& AReason) {
  const QDBusConnection bus = bus_.value_or(QDBusConnection::systemBus());
  if (!bus.isConnected()) {
    AReason = "无法连接系统总线：" + FromQ(bus.lastError().message());
    return false;
  }
  // A plain method call: an interface object would first introspect logind, a second round trip.
  QDBusMessage request = QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
      QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PowerOff"));
  request << true;  // interactive: the desktop may ask the user to authenticate
  // The window keeps painting while an authentication prompt may be up.
  const QDBusMessage reply = bus.call(request, QDBus::BlockWithGui);
  if (reply.type() != QDBusMessage::ErrorMessage) return true;
  AReason = FromQ(reply.errorMessage().isEmpty() ? reply.errorName() : reply.errorMessage());
  return false;
}

void TSdlSound::Play(const std::string& AFileName) { player::PlaySoundFile(AFileName); }

}  // namespace gui
