#pragma once
// The desktop's own handlers, the after-run sound and power-off for the main window.
#include <QDBusConnection>
#include <memory>
#include <optional>

#include "app/platform.h"

namespace gui {

// The file manager and the browser, through the desktop's default handlers (xdg-open). The opener runs apart
// from the window; when it cannot be started or ends with a failure, OnOpenFailed hears of it on the UI
// thread.
class TQtDesktop : public app::TDesktop {
 public:
  TQtDesktop() = default;
  // Notifications go to ABus (tests pass a private one) instead of the session bus.
  explicit TQtDesktop(QDBusConnection ABus) : bus_(std::move(ABus)) {}
  TQtDesktop(const TQtDesktop&) = delete;
  TQtDesktop& operator=(const TQtDesktop&) = delete;
  void OpenFolder(const std::string& AFolder) override;
  void OpenDocument(const std::string& AFile) override;
  void OpenUrl(const std::string& AUrl) override;
  // Through the desktop's notification service, only while no window of the program is active.
  void Notify(const std::string& ATitle, const std::string& AText) override;

 private:
  void Open(const std::string& APath);
  std::optional<QDBusConnection> bus_;
  // Reports reach this object only while it exists.
  std::shared_ptr<TQtDesktop*> self_ = std::make_shared<TQtDesktop*>(this);
};

// Power-off through systemd-logind. The request is interactive, so the desktop may ask the user to
// authenticate; a refusal comes back with the bus's reason.
class TLogindPower : public app::TSystemPower {
 public:
  // Without a bus: the system bus, where logind lives, connected on the first request. Tests pass a
  // private bus with a stand-in.
  TLogindPower() = default;
  explicit TLogindPower(QDBusConnection ABus) : bus_(std::move(ABus)) {}
  bool PowerOff(std::string& AReason) override;

 private:
  std::optional<QDBusConnection> bus_;
};

// The after-run sound, played by SDL without holding up the window.
class TSdlSound : public app::TSoundPlayer {
 public:
  void Play(const std::string& AFileName) override;
};

}  // namespace gui
