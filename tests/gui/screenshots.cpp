// vornel_screenshots OUTDIR [SKIN...]: pictures of the real windows for a person to look at. For each
// skin (default 0, 2 and 8): the main window at start-up, with five jobs added, during a run (paused with
// the progress cells at different values), with the preset drop-down open, the options dialog, the about
// box, the skin chooser and the add-folder dialog. Settings and outputs live in a temporary folder. Run it
// under Xvfb (scripts/screenshots) or on Qt's offscreen platform; QT_SCALE_FACTOR=2 gives the high-DPI
// pictures. vornel_screenshots --help-images OUTDIR: the pictures the user guide shows (help/images/*.png).
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QScreen>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <cstdio>
#include <filesystem>
#include <functional>

#include "app/job_row.h"
#include "base/main_thread.h"
#include "fixtures/media_fixtures.h"
#include "fixtures/temp_folder.h"
#include "gui/about_dialog.h"
#include "gui/live_preview.h"
#include "gui/log_window.h"
#include "gui/main_thread_pump.h"
#include "gui/main_window.h"
#include "gui/office_combo.h"
#include "gui/options_dialog.h"
#include "gui/qt_dialogs.h"
#include "gui/qt_translations.h"
#include "gui/resources.h"
#include "gui/session.h"
#include "gui/skin_dialog.h"
#include "gui/skins.h"
#include "gui/video_widget.h"
#include "media/ffmpeg_loader.h"

namespace {

bool Pump(const std::function<bool()>& APred, int ATimeoutMs) {
  QElapsedTimer timer;
  timer.start();
  while (timer.elapsed() < ATimeoutMs) {
    base::MainThread::processPending();
    QApplication::processEvents();
    if (APred()) return true;
    QThread::msleep(5);
  }
  return APred();
}

void Settle() {
  Pump([] { return false; }, 300);
}

void Save(const QImage& AImage, const QString& APath) {
  if (!AImage.save(APath)) std::fprintf(stderr, "cannot write %s\n", qPrintable(APath));
  std::printf("%s\n", qPrintable(APath));
}

std::vector<std::string> Clips() {
  std::vector<std::string> clips;
  const char* names[] = {"海边日落.avi", "family_party_2023.avi", "会议记录-第三季度.avi", "skate.avi",
                         "毕业典礼（完整版）.avi"};
  for (int i = 0; i < 5; ++i) {
    fixtures::ClipSpec spec;
    spec.name = names[i];
    spec.width = 320;
    spec.height = 180;
    spec.seconds = 6 + 4 * i;
    clips.push_back(fixtures::MakeClip(spec));
  }
  return clips;
}

// The window with its open drop-down painted where it lies on the screen.
QImage WithPopup(QWidget& AWindow, QWidget* APopup) {
  QImage picture = AWindow.grab().toImage();
  if (APopup == nullptr || !APopup->isVisible()) return picture;
  const QPoint at = APopup->mapToGlobal(QPoint(0, 0)) - AWindow.mapToGlobal(QPoint(0, 0));
  const QRect area =
      QRect(QPoint(0, 0), picture.deviceIndependentSize().toSize()).united(QRect(at, APopup->size()));
  QImage canvas(area.size() * picture.devicePixelRatio(), QImage::Format_ARGB32);
  canvas.setDevicePixelRatio(picture.devicePixelRatio());
  canvas.fill(Qt::transparent);
  QPainter painter(&canvas);
  painter.drawImage(-area.topLeft(), picture);
  painter.drawPixmap(at - area.topLeft(), APopup->grab());
  return canvas;
}

// A started window over settings in a fresh folder: three conversions at once, nothing after the run.
std::unique_ptr<gui::TSession> MakeSession(const fixtures::TempFolder& ADir, int ASkin,
                                           bool APreview = false) {
  base::TIniFile seed(ADir / "option.ini");
  if (APreview) seed.WriteString("Options", "Show_Preview", "1");
  seed.WriteString("Skin", "SetSkin", std::to_string(ASkin));
  seed.WriteString("Options", "Thread_Count", "3");
  seed.WriteString("Options", "After_Done", "3");
  app::TMainWindowPaths paths;
  paths.DefaultOutputFolder = ADir / "Vornel视频软件/输出";
  paths.DefaultSnapshotFolder = ADir / "Vornel视频软件/快照";
  paths.LibraryFolder = ADir / "LibAV";
  auto session = std::make_unique<gui::TSession>(ADir / "option.ini", paths);
  session->Start();
  Settle();
  return session;
}

// Opens a message box through AOpen and saves it as it is shown, then closes it. The box is looked for
// from a timer rather than waited for: an add's progress comes first, and waiting inside it would hold
// the add up.
void ShootModal(const QString& APath, const std::function<void()>& AOpen) {
  QTimer look;
  look.setInterval(50);
  QObject::connect(&look, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr) return;
    look.stop();
    Settle();
    Save(box->grab().toImage(), APath);
    box->close();
  });
  look.start();
  AOpen();
}

// The enlarged window, the box naming files that could not be added, the log window and the question
// after a crash.
void ShootLaterWindows(gui::TSession& ASession, const fixtures::TempFolder& ADir, const QString& APrefix) {
  gui::TMainWindow& window = ASession.Window();
  window.resize(1240, 760);
  Settle();
  Save(window.grab().toImage(), APrefix + "9-enlarged.png");
  window.resize(app::TMainWindowModel::kClientWidth, app::TMainWindowModel::kClientHeight);
  Settle();

  app::TMainWindowModel& form = ASession.WindowModel();
  std::filesystem::create_directories(ADir / "下载");
  const std::string text = ADir.write("下载/说明.avi", "这不是视频文件");
  const std::string empty = ADir.write("下载/空文件.mp4", "");
  form.ClearJobs();  // a new list for the next pictures
  ShootModal(APrefix + "10-skipped.png", [&] { form.AddDroppedPaths({text, empty}); });

  window.ShowLogWindow();
  Settle();
  Save(window.LogWindow()->grab().toImage(), APrefix + "11-log.png");
  window.LogWindow()->ProblemsOnly()->setChecked(true);
  Settle();
  Save(window.LogWindow()->grab().toImage(), APrefix + "11-log-problems.png");
  window.LogWindow()->ProblemsOnly()->setChecked(false);
  window.LogWindow()->close();

  gui::TQtDialogs dialogs(ASession.Options());
  dialogs.SetOwner(&window);
  ShootModal(APrefix + "12-restore.png",
             [&] { dialogs.Question(app::kPromptCaption, "上次的任务列表没有正常结束，是否恢复？"); });
}

// The rows in every state a run gives them, the question the close button asks during a run, and the
// end-of-run line in the status bar.
void ShootStates(gui::TSession& ASession, const std::vector<std::string>& AClips, const QString& APrefix) {
  gui::TMainWindow& window = ASession.Window();
  app::TMainWindowModel& form = ASession.WindowModel();
  form.ClearJobs();
  ASession.AddFiles(AClips);
  Pump([&] { return form.jobList.Count() == static_cast<int>(AClips.size()); }, 20000);
  form.Jobs[1].Settings.VideoCodec = "no_such_encoder";  // fails at its start
  const auto state = [&](size_t ARow) { return form.Jobs[ARow].State; };
  form.startButton.Click();
  Pump([&] { return state(1) == app::TJobState::jsFailed && !form.Jobs[2].Progress.Percent.empty(); }, 20000);
  form.pauseButton.Click();
  form.jobList.SetSelected(2);
  form.StopSelectedJob();

  Pump([&] { return state(2) == app::TJobState::jsStopped; }, 20000);
  form.jobList.SetSelected(0);
  Settle();
  Save(window.grab().toImage(), APrefix + "16-states.png");

  ShootModal(APrefix + "17-close-question.png", [&] { window.close(); });
  form.resumeButton.Click();
  Pump([&] { return form.RunState() == app::TRunState::rsEnded; }, 60000);
  Settle();
  Save(window.grab().toImage(), APrefix + "18-run-ended.png");
}

// The later categories: the category chooser open at them, the 高效视频 presets, and a quality-level chooser.
void ShootLaterPresets(gui::TSession& ASession, const QString& APrefix) {
  gui::TMainWindow& window = ASession.Window();
  app::TMainWindowModel& form = ASession.WindowModel();
  // Opened at the last one, so the list shows both later categories.
  form.categoryChooser.SetItemIndex(29);
  Settle();
  gui::TOfficeCombo* categories = window.CategoryChooser();
  categories->showPopup();
  Settle();
  Save(WithPopup(window, categories->view()->window()), APrefix + "13-categories.png");
  categories->hidePopup();
  form.categoryChooser.SetItemIndex(28);  // 高效视频
  Settle();

  gui::TOfficeCombo* presets = window.PresetChooser();
  presets->showPopup();
  Settle();
  Save(WithPopup(window, presets->view()->window()), APrefix + "14-modern-presets.png");
  presets->hidePopup();

  form.presetChooser.SetItemIndex(1);  // H.265 MP4
  Settle();
  auto* levels = qobject_cast<QComboBox*>(window.WidgetOf(form.videoBitrateChooser));
  if (levels == nullptr) return;
  levels->showPopup();
  Settle();
  Save(WithPopup(window, levels->view()->window()), APrefix + "15-quality-levels.png");
  levels->hidePopup();
  Settle();
}

// Serves the window until some job is at least APercent through and another has begun, so the picture
// shows progress cells at different values.
void WaitForProgress(app::TMainWindowModel& AForm, int APercent) {
  Pump(
      [&] {
        int begun = 0;
        bool far = false;
        for (int row = 0; row < AForm.jobList.Count(); ++row) {
          const std::string& progress = AForm.Jobs[static_cast<size_t>(row)].Progress.Percent;
          if (progress.empty() || progress == "N/A") continue;
          ++begun;
          far = far || std::atoi(progress.c_str()) >= APercent;
        }
        return far && begun >= 2;
      },
      60000);
}

// A run with the live preview on: the main window with the converting jobs' pictures in its preview pane.
void ShootLivePreview(const QString& AOutDir, const std::vector<std::string>& AClips) {
  gui::InstallLivePreview();
  fixtures::TempFolder dir;
  auto session = MakeSession(dir, 0, true);
  gui::TMainWindow& window = session->Window();
  app::TMainWindowModel& form = session->WindowModel();
  session->AddFiles(AClips);
  Pump([&] { return form.jobList.Count() == static_cast<int>(AClips.size()); }, 20000);
  form.startButton.Click();
  Pump([&] { return gui::TLivePictures::Instance().Entries().size() >= 3; }, 60000);
  WaitForProgress(form, 20);
  const QImage picture = window.grab().toImage();
  Save(picture, AOutDir + "/live-preview.png");
  form.stopButton.Click();
  Settle();
}

// The pictures of the user guide (help/images), in the default skin.
void ShootHelp(const QString& AOutDir, const std::vector<std::string>& AClips) {
  fixtures::TempFolder dir;
  auto session = MakeSession(dir, 0);
  gui::TMainWindow& window = session->Window();
  app::TMainWindowModel& form = session->WindowModel();
  Save(window.grab().toImage(), AOutDir + "/main-window.png");
  session->AddFiles(AClips);
  Pump([&] { return form.jobList.Count() == static_cast<int>(AClips.size()); }, 20000);
  Settle();
  Save(window.grab().toImage(), AOutDir + "/job-list.png");

  gui::TOfficeCombo* presets = window.PresetChooser();
  presets->showPopup();
  Settle();
  Save(WithPopup(window, presets->view()->window()), AOutDir + "/presets.png");
  presets->hidePopup();

  // The 高效视频 presets, for the page on today's formats; then back to the first category.
  form.categoryChooser.SetItemIndex(28);
  Settle();
  presets->showPopup();
  Settle();
  Save(WithPopup(window, presets->view()->window()), AOutDir + "/modern-presets.png");
  presets->hidePopup();
  form.categoryChooser.SetItemIndex(0);
  Settle();

  // The preview panel playing, with the snapshot settings menu open.
  form.playButton.Click();
  Pump([] { return false; }, 1500);
  QWidget* panel = window.VideoPanel()->parentWidget();
  auto* settings = qobject_cast<QToolButton*>(window.WidgetOf(form.snapshotSettingsButton));
  QMenu* menu = settings->menu();
  form.snapshotSettingsButton.Click();
  menu->popup(settings->mapToGlobal(QPoint(0, settings->height())));
  Settle();
  Save(WithPopup(*panel, menu), AOutDir + "/preview.png");
  menu->hide();
  form.playerPauseButton.Click();

  form.startButton.Click();
  WaitForProgress(form, 35);
  Save(window.grab().toImage(), AOutDir + "/running.png");
  form.stopButton.Click();
  Settle();
  {
    gui::TOptionsDialog options(session->Options(), &window);
    session->Options().Show();
    options.show();
    Settle();
    Save(options.grab().toImage(), AOutDir + "/options.png");
    session->Options().Cancel();
  }
  // The same window in three skins, side by side at half size.
  QList<QImage> looks;
  for (const int skin : {0, 2, 8}) {
    gui::ApplySkin(skin);
    Settle();
    looks.append(window.grab().toImage());
  }
  gui::ApplySkin(0);
  const qreal ratio = looks.first().devicePixelRatio();
  const QSize each = looks.first().size() / 2;
  QImage sheet(QSize(each.width() * 3 + 16, each.height()), QImage::Format_ARGB32);
  sheet.fill(Qt::transparent);
  QPainter painter(&sheet);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  for (int i = 0; i < 3; ++i) painter.drawImage(QRect(QPoint(i * (each.width() + 8), 0), each), looks[i]);
  painter.end();
  sheet.setDevicePixelRatio(ratio);
  Save(sheet, AOutDir + "/skins.png");
}

void ShootSkin(int ASkin, const QString& AOutDir, const std::vector<std::string>& AClips) {
  fixtures::TempFolder dir;
  auto owner = MakeSession(dir, ASkin);
  gui::TSession& session = *owner;
  gui::TMainWindow& window = session.Window();
  const QString prefix = QStringLiteral("%1/skin%2-").arg(AOutDir).arg(ASkin);
  Save(window.grab().toImage(), prefix + "1-start.png");

  session.AddFiles(AClips);
  Pump([&] { return session.WindowModel().jobList.Count() == static_cast<int>(AClips.size()); }, 20000);
  Settle();
  Save(window.grab().toImage(), prefix + "2-jobs.png");

  app::TMainWindowModel& form = session.WindowModel();
  form.startButton.Click();
  // Paused once the first job is well under way, so the cells hold different values.
  WaitForProgress(form, 40);
  form.pauseButton.Click();
  Settle();
  Save(window.grab().toImage(), prefix + "3-run.png");
  form.stopButton.Click();
  Settle();

  gui::TOfficeCombo* presets = window.PresetChooser();
  presets->showPopup();
  Settle();
  Save(WithPopup(window, presets->view()->window()), prefix + "4-presets.png");
  presets->hidePopup();

  {
    gui::TOptionsDialog options(session.Options(), &window);
    session.Options().Show();
    options.show();
    Settle();
    Save(options.grab().toImage(), prefix + "5-options.png");
    session.Options().Cancel();
  }
  {
    gui::TAboutDialog about(&window);
    about.show();
    Settle();
    Save(about.grab().toImage(), prefix + "6-about.png");
  }
  {
    gui::TSkinDialog skins(ASkin, &window);
    skins.show();
    Settle();
    Save(skins.grab().toImage(), prefix + "7-skins.png");
  }
  {
    // The add-folder dialog over a folder of the temporary tree, with its subfolder check box ticked.
    std::filesystem::create_directories(dir / "媒体/电影");
    std::filesystem::create_directories(dir / "媒体/音乐");
    const QString current = QDir::currentPath();
    QDir::setCurrent(QString::fromStdString(dir / "媒体"));
    gui::TQtDialogs dialogs(session.Options());
    dialogs.SetOwner(&window);
    QTimer::singleShot(0, [&] {
      Pump([] { return QApplication::activeModalWidget() != nullptr; }, 5000);
      Settle();
      if (QWidget* modal = QApplication::activeModalWidget()) {
        Save(modal->grab().toImage(), prefix + "8-add-folder.png");
        modal->close();
      }
    });
    bool subfolders = true;
    dialogs.ChooseSourceFolder("选择目录", subfolders);
    QDir::setCurrent(current);
  }
  ShootLaterWindows(session, dir, prefix);
  ShootLaterPresets(session, prefix);
  ShootStates(session, AClips, prefix);
}

}  // namespace

int main(int argc, char** argv) {
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  media::SetupFloatingPoint();
  QApplication application(argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s OUTDIR [SKIN...] | --help-images OUTDIR\n", argv[0]);
    return 2;
  }
  QApplication::setFont(QFont(QStringLiteral("Noto Sans CJK SC"), 9));
  gui::InstallQtTranslations(application);
  gui::InitResources();
  gui::ServeMainThreadFromQt();
  if (!media::Loader().Load(media::kConverterLibraries)) {
    std::fprintf(stderr, "%s\n", media::Loader().LastErrMsg().c_str());
    return 1;
  }
  const bool help = QString::fromLocal8Bit(argv[1]) == QLatin1String("--help-images");
  if (help && argc < 3) {
    std::fprintf(stderr, "usage: %s --help-images OUTDIR\n", argv[0]);
    return 2;
  }
  // Absolute: the add-folder dialog is shot with the current folder moved into the temporary tree.
  const QString outDir = QDir(QString::fromLocal8Bit(argv[help ? 2 : 1])).absolutePath();
  QDir().mkpath(outDir);
  const std::vector<std::string> clips = Clips();
  if (help) {
    ShootHelp(outDir, clips);
    ShootLivePreview(outDir, clips);
    return 0;
  }
  std::vector<int> skins;
  for (int i = 2; i < argc; ++i) skins.push_back(std::atoi(argv[i]));
  if (skins.empty()) skins = {0, 2, 8};
  for (const int skin : skins) ShootSkin(skin, outDir, clips);
  return 0;
}
