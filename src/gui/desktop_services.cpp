#include "gui/desktop_services.h"

#include <QDBusMessage>
#include <QDesktopServices>
#include <QUrl>

#include "gui/qt_text.h"
#include "player/output/sound_file.h"

namespace gui {

void TQtDesktop::OpenFolder(const std::string& AFolder) {
  QDesktopServices::openUrl(QUrl::fromLocalFile(ToQ(AFolder)));
}

void TQtDesktop::OpenDocument(const std::string& AFile) {
  QDesktopServices::openUrl(QUrl::fromLocalFile(ToQ(AFile)));
}

void TQtDesktop::OpenUrl(const std::string& AUrl) { QDesktopServices::openUrl(QUrl(ToQ(AUrl))); }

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
