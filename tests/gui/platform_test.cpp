// The window's platform pieces: the open dialogs' filter in Qt's form, power-off through logind (against a
// stand-in on a private bus) and the add progress with "取消".
#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusError>
#include <QProcess>
#include <QTimer>

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>

#include "app/file_types.h"
#include "base/main_thread.h"
#include "fixtures/media_fixtures.h"
#include "fixtures/temp_folder.h"
#include "gui/desktop_services.h"
#include "gui/file_filter.h"
#include "gui/window_fixture.h"
#include "support/media_libraries.h"

namespace gui {
namespace {

TEST(Platform, FileTypeFilterBecomesQtNameFilters) {
  const struct {
    const char* filter;
    QStringList expected;
  } cases[] = {
      {"所有文件格式 (*.*)|*.*|", {"所有文件格式 (*.*) (*)"}},
      {"AVI文件 (*.avi)|*.avi|MP4视频格式 (*.mp4;*.m4v)|*.mp4;*.m4v|",
       {"AVI文件 (*.avi) (*.avi *.AVI)", "MP4视频格式 (*.mp4;*.m4v) (*.mp4 *.MP4 *.m4v *.M4V)"}},
      {"AIFF音频编码格式(*.aif; *.aiff)|*.aif; *.aiff|",
       {"AIFF音频编码格式(*.aif; *.aiff) (*.aif *.AIF *.aiff *.AIFF)"}},
      {"Bitmaps (*.bmp)|*.bmp|JPEG Image File |*.jpg;*.jpeg",
       {"Bitmaps (*.bmp) (*.bmp *.BMP)", "JPEG Image File (*.jpg *.JPG *.jpeg *.JPEG)"}},
      {"", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.filter);
    EXPECT_EQ(QtNameFilters(c.filter), c.expected);
  }
  // The window's own filter: every entry, the first one first, patterns as Qt reads them.
  const QStringList filters = QtNameFilters(app::FileTypeFilterText());
  ASSERT_EQ(filters.size(), 44);
  EXPECT_TRUE(filters[0].startsWith(QStringLiteral("所有文件格式 (*.*)")));
  EXPECT_TRUE(FilterPatterns(filters[1]).contains(QStringLiteral("*.avi")));
  EXPECT_TRUE(FilterPatterns(filters[1]).contains(QStringLiteral("*.RMVB")));
}

// logind's manager as far as power-off goes: records the request, refuses it when told to.
class TFakeLogin : public QObject, protected QDBusContext {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")

 public:
  QString refusal;
  QList<bool> requests;

 public slots:
  void PowerOff(bool AInteractive) {
    requests.append(AInteractive);
    if (!refusal.isEmpty()) sendErrorReply(QDBusError::AccessDenied, refusal);
  }
};

// A private message bus for the length of a test.
class TPrivateBus {
 public:
  TPrivateBus() {
    daemon_.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                                  QStringLiteral("--print-address=1")});
    if (!daemon_.waitForStarted(5000) || !daemon_.waitForReadyRead(5000)) return;
    address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
  }
  ~TPrivateBus() {
    for (const QString& name : names_) QDBusConnection::disconnectFromBus(name);
    daemon_.kill();
    daemon_.waitForFinished(5000);
  }
  bool Up() const { return !address_.isEmpty(); }
  QDBusConnection Connect(const QString& AName) {
    names_.append(AName);
    return QDBusConnection::connectToBus(address_, AName);
  }

 private:
  QProcess daemon_;
  QString address_;
  QStringList names_;
};

TEST(Platform, PowerOffAsksLogindInteractivelyAndReportsARefusal) {
  testing::App();
  TPrivateBus bus;
  if (!bus.Up()) GTEST_SKIP() << "dbus-daemon is not available";
  QDBusConnection service = bus.Connect(QStringLiteral("login-service"));
  TFakeLogin login;
  ASSERT_TRUE(service.registerObject(QStringLiteral("/org/freedesktop/login1"), &login,
                                     QDBusConnection::ExportAllSlots));
  const struct {
    const char* name;
    const char* refusal;
    bool powered;
  } cases[] = {{"allowed", "", true}, {"refused", "Interactive authentication required.", false}};
  TLogindPower power(bus.Connect(QStringLiteral("login-client")));
  std::string reason;
  // Before the service has its name, the bus itself answers.
  EXPECT_FALSE(power.PowerOff(reason));
  EXPECT_FALSE(reason.empty());
  ASSERT_TRUE(service.registerService(QStringLiteral("org.freedesktop.login1")));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    login.refusal = QString::fromUtf8(c.refusal);
    login.requests.clear();
    reason.clear();
    EXPECT_EQ(power.PowerOff(reason), c.powered);
    EXPECT_EQ(reason, c.refusal);
    EXPECT_EQ(login.requests, QList<bool>{true}) << "one interactive request";
  }
  // No bus at all.
  TLogindPower unconnected(QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent"), "none"));
  EXPECT_FALSE(unconnected.PowerOff(reason));
  EXPECT_NE(reason.find("系统总线"), std::string::npos);
  QDBusConnection::disconnectFromBus(QStringLiteral("none"));
}

TEST(Platform, CancellingTheAddProgressEndsTheAddAfterTheCurrentFile) {
  ASSERT_TRUE(testsupport::LoadLibraries(media::kPlayerLibraries));
  testing::TWindowFixture f;
  const std::string clip = fixtures::AviMpeg4Mp3();
  TAddProgressDialog& progress = f.session->AddProgress();
  bool shownDuringAdd = false;
  // Each step serves the window's events: "取消" pressed once the first file is through.
  std::function<void()> watch = [&] {
    QProgressDialog* dialog = progress.Dialog();
    if (dialog == nullptr) return;
    shownDuringAdd = dialog->maximum() == 4 && dialog->labelText().contains(QStringLiteral("共 4 个"));
    if (dialog->value() >= 1)
      dialog->cancel();
    else
      QTimer::singleShot(0, watch);
  };
  QTimer::singleShot(0, watch);
  f.dialogs.filesAnswers.push_back({clip, clip, clip, clip});
  f.Window().ActionOf(f.Form().addFilesItem)->trigger();
  EXPECT_TRUE(shownDuringAdd);
  EXPECT_EQ(f.Rows().rowCount(), 1);
  EXPECT_EQ(progress.Dialog(), nullptr) << "closed at the end";
}

// The desktop's opener runs apart from the window; one that is missing or fails is reported back on the
// UI thread with the path, so the user can open it by hand.
TEST(Platform, AnOpenerThatIsMissingOrFailsIsReported) {
  const fixtures::TempFolder bin;
  const std::string failing = bin.write("xdg-open", "#!/bin/sh\nexit 3\n");
  ASSERT_EQ(::chmod(failing.c_str(), 0755), 0);
  const fixtures::TempFolder empty;
  const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
  const struct {
    std::string path;
    const char* reason;
  } cases[] = {{bin.path(), "xdg-open 没有成功，退出码 3"}, {empty.path(), "找不到 xdg-open"}};
  for (const auto& c : cases) {
    ::setenv("PATH", c.path.c_str(), 1);
    TQtDesktop desktop;
    std::vector<std::string> failures;
    desktop.OnOpenFailed = [&](const std::string& APath, const std::string& AReason) {
      failures.push_back(APath + "|" + AReason);
    };
    desktop.OpenFolder("/some/folder");
    EXPECT_TRUE(base::MainThread::waitUntil([&] { return !failures.empty(); }, std::chrono::seconds(10)));
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].rfind(std::string("/some/folder|") + c.reason, 0), 0u) << failures[0];
  }
  ::setenv("PATH", path.c_str(), 1);
}

}  // namespace
}  // namespace gui

#include "platform_test.moc"
