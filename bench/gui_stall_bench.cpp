// How long the window's UI thread goes without serving its events, on Qt's offscreen platform with the
// real window, models and services:
// 1. adding a folder of 200 files (each file is probed on the UI thread; the add progress serves the
//    events between files, so the longest gap is about one file's work);
// 2. a run of 19 conversions at once;
// 3. the preview playing a 1080p clip in the 200 x 124 panel, with its pictures shown and dropped.
// A 2 ms heartbeat timer measures the gaps. Target: no gap over 100 ms outside the per-file work of adding.
#include <QApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "app/job_row.h"
#include "base/main_thread.h"
#include "fixtures/media_fixtures.h"
#include "fixtures/player_clips.h"
#include "fixtures/temp_folder.h"
#include "gui/main_thread_pump.h"
#include "gui/session.h"
#include "media/ffmpeg_loader.h"
#include "player/component/media_player.h"

namespace {

// Answers the folder chooser; every other dialog is cancelled, every box only noted.
class TScriptedDialogs : public app::TDialogs {
 public:
  std::string folder;
  std::optional<std::string> OpenFile(const std::string&, const std::string&) override { return {}; }
  std::vector<std::string> OpenFiles(const std::string&, const std::string&) override { return {}; }
  std::optional<std::string> ChooseFolder(const std::string&) override { return folder; }
  std::optional<std::string> SavePicture(const std::string&, const std::string&) override { return {}; }
  std::optional<std::string> SaveFile(const std::string&, const std::string&, const std::string&) override {
    return {};
  }
  void Information(const std::string&, const std::string& AText) override {
    std::printf("(%s)\n", AText.c_str());
  }
  void Warning(const std::string&, const std::string& AText) override {
    std::printf("(%s)\n", AText.c_str());
  }
  bool Question(const std::string&, const std::string&) override { return false; }
  std::optional<int> ChooseSkin(int) override { return {}; }
  void ShowOptions() override {}
  void ShowAbout() override {}
};

class TNoDesktop : public app::TDesktop {
 public:
  void OpenFolder(const std::string&) override {}
  void OpenDocument(const std::string&) override {}
  void OpenUrl(const std::string&) override {}
};

// The longest interval between heartbeats while it runs.
class THeartbeat {
 public:
  THeartbeat() {
    timer_.setInterval(2);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      const qint64 now = clock_.nsecsElapsed();
      if (last_ > 0) worst_ = std::max(worst_, now - last_);
      last_ = now;
    });
  }
  void Start() {
    worst_ = 0;
    last_ = 0;
    clock_.start();
    timer_.start();
  }
  double StopMs() {
    timer_.stop();
    return static_cast<double>(worst_) / 1e6;
  }

 private:
  QTimer timer_;
  QElapsedTimer clock_;
  qint64 last_ = 0, worst_ = 0;
};

// Serves the loop until APred holds or ATimeoutMs passed; false on the timeout.
bool Serve(const std::function<bool()>& APred, int ATimeoutMs) {
  QElapsedTimer timer;
  timer.start();
  while (!APred()) {
    if (timer.elapsed() > ATimeoutMs) return false;
    QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  media::SetupFloatingPoint();
  QApplication application(argc, argv);
  gui::ServeMainThreadFromQt();
  if (!media::Loader().Load(media::kPlayerLibraries)) {
    std::fprintf(stderr, "%s\n", media::Loader().LastErrMsg().c_str());
    return 1;
  }
  fixtures::TempFolder dir;
  const std::string clip = fixtures::AviMpeg4Mp3();
  const std::string folder = dir / "folder";
  std::filesystem::create_directories(folder);
  for (int i = 0; i < 200; ++i)
    std::filesystem::copy_file(clip, folder + "/clip" + std::to_string(i) + ".avi");

  base::TIniFile seed(dir / "option.ini");
  seed.WriteString("Options", "Thread_Count", "19");
  seed.WriteString("Options", "After_Done", "3");
  app::TMainWindowPaths paths;
  paths.DefaultOutputFolder = dir / "out";
  paths.DefaultSnapshotFolder = dir / "snap";
  paths.LibraryFolder = dir / "LibAV";
  TScriptedDialogs dialogs;
  dialogs.folder = folder;
  TNoDesktop desktop;
  gui::TSession session(dir / "option.ini", paths, gui::TSessionServices{&dialogs, &desktop});
  session.Start();
  app::TMainWindowModel& form = session.WindowModel();
  THeartbeat heartbeat;
  Serve([] { return false; }, 200);

  std::printf("%-44s %14s\n", "UI thread", "longest gap ms");
  QElapsedTimer took;
  took.start();
  heartbeat.Start();
  form.addFolderItem.Click();
  const double addGap = heartbeat.StopMs();
  std::printf("%-44s %14.1f   (%d rows, %.0f ms per file)\n", "adding a folder of 200 files", addGap,
              form.jobList.Count(), static_cast<double>(took.elapsed()) / 200);

  // 19 jobs for the run.
  form.clearItem.Click();
  session.AddFiles(std::vector<std::string>(19, clip));
  heartbeat.Start();
  form.startButton.Click();
  const bool ended = Serve([&] { return form.RunState() == app::TRunState::rsEnded; }, 300000);
  const double runGap = heartbeat.StopMs();
  int finished = 0;
  for (int row = 0; row < form.jobList.Count(); ++row)
    finished += form.Jobs[static_cast<size_t>(row)].Progress.Percent == "100%";
  std::printf("%-44s %14.1f   (%d of %d at 100%%%s)\n", "a run of 19 conversions at once", runGap, finished,
              form.jobList.Count(), ended ? "" : ", timed out");

  form.clearItem.Click();
  session.AddFiles({fixtures::PlayerBenchClip(1920, 1080, 10.0)});
  Serve([] { return false; }, 500);
  heartbeat.Start();
  form.playButton.Click();
  Serve([] { return false; }, 8000);
  const double playGap = heartbeat.StopMs();
  const auto stats = form.Player().Stats();
  const int total = stats.PicturesShown + stats.PicturesDropped;
  std::printf("%-44s %14.1f   (%d pictures shown, %d dropped: %.2f %%)\n", "the preview playing 1080p",
              playGap, stats.PicturesShown, stats.PicturesDropped,
              total ? 100.0 * stats.PicturesDropped / total : 0.0);
  return 0;
}
