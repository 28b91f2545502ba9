// The preview pane: it follows the selected job, plays, pauses, seeks with the slider, jumps back at the
// end, and saves snapshots of what it shows in the chosen type and folder.
#include <gtest/gtest.h>

#include <filesystem>

#include "../app_session.h"
#include "fixtures/engine_clips.h"
#include "media/av_probe.h"
#include "player/component/media_player.h"

namespace app {
namespace {

using testing::AppClip;
using testing::AppSession;

bool WaitFor(const std::function<bool()>& APredicate) {
  return base::MainThread::waitUntil(APredicate, std::chrono::seconds(10));
}

TEST(Preview, FollowsTheSelectedJobAndSeeksWithTheSlider) {
  AppSession s;
  const std::string clip = AppClip("preview.avi", 4.0);
  s.AddFile(clip);
  // Selecting the job opened it paused on its first pictures, in the video panel.
  ASSERT_TRUE(WaitFor([&] { return s.form.PreviewDuration > 0; }));
  EXPECT_NEAR(static_cast<double>(s.form.PreviewDuration), 4e6, 2e5);
  EXPECT_EQ(s.form.Player().FileName(), clip);
  EXPECT_TRUE(s.LogHas("duration: 4.0"));
  EXPECT_EQ(s.form.Player().ScreenHandle(), &s.panel);

  // The user drags the slider to the middle and lets go: the preview seeks there and plays.
  TSlider& slider = s.form.positionSlider;
  s.form.PositionSliderPressed();
  EXPECT_TRUE(s.form.positionSliderHeld);
  const int held = slider.Position();
  ASSERT_LT(held, slider.Max() / 4);  // still at the start, far from where 3 s would put it
  s.form.PlayerPosition(3000000);     // positions while the slider is held do not move it
  EXPECT_EQ(slider.Position(), held);
  slider.SetPosition(slider.Max() / 2);
  s.form.PositionSliderReleased();
  EXPECT_FALSE(s.form.positionSliderHeld);
  ASSERT_TRUE(WaitFor([&] { return s.form.Player().CurrentPTS() >= 1900000; }));
  EXPECT_FALSE(s.form.Player().Paused());
  // Let go, the slider follows playback again: on from the middle.
  EXPECT_TRUE(WaitFor([&] { return slider.Position() > slider.Max() / 2; })) << slider.Position();

  // At the end the preview jumps back to the start and pauses.
  ASSERT_TRUE(WaitFor([&] { return s.LogHas("End"); }));
  ASSERT_TRUE(WaitFor([&] { return s.form.Player().Paused() && s.form.Player().CurrentPTS() < 1000000; }));

  s.form.muteButton.Click();
  EXPECT_TRUE(s.form.Player().Mute());
  EXPECT_TRUE(s.form.unmuteButton.Visible());
  EXPECT_FALSE(s.form.muteButton.Visible());
  s.form.unmuteButton.Click();
  EXPECT_FALSE(s.form.Player().Mute());

  // Clicking the list away from any row stops the preview.
  s.form.jobList.SetSelected(-1);
  s.form.JobListClick();
  EXPECT_EQ(s.form.Player().PlayState(), player::TPlayState::psStop);
  EXPECT_TRUE(s.LogHas("Stop"));
}

TEST(Preview, StopReopensAtTheStart) {
  AppSession s;
  s.AddFile(AppClip("preview.avi", 4.0));
  // Opened paused: the first pictures are out once it reports the pause.
  ASSERT_TRUE(WaitFor([&] { return s.LogHas("Pause"); }));
  s.form.playButton.Click();
  ASSERT_TRUE(WaitFor([&] { return s.form.Player().CurrentPTS() > 500000; }));
  s.form.PreviewSettings.OpenPaused = false;  // reopens playing
  s.form.playerStopButton.Click();
  EXPECT_TRUE(s.form.jobList.Focused());
  ASSERT_TRUE(WaitFor([&] {
    return !s.form.Player().Paused() && s.form.Player().PlayState() != player::TPlayState::psStop;
  }));
  EXPECT_LT(s.form.Player().CurrentPTS(), 1500000);
}

TEST(Preview, SnapshotsInEachTypeAreNumberedFromTheFirstFreeNumber) {
  AppSession s;
  const std::string clip = AppClip("shot.avi", 2.0);
  s.AddFile(clip);
  ASSERT_TRUE(WaitFor([&] { return s.form.Player().CurrentFrame().Width > 0; }));
  const std::string folder = s.form.SnapshotFolder();
  EXPECT_EQ(folder, s.defaultSnapshots);
  EXPECT_EQ(s.ini.ReadString("SnapShot", "Dir", "Error"), s.defaultSnapshots);

  struct Case {
    TRadioButton TMainWindowModel::*item;
    const char* stored;
    const char* file;
    const char* codec;  // what the probe reads back
  } cases[] = {
      {&TMainWindowModel::jpgTypeItem, "JPG", "app_shot_1.jpg", "mjpeg"},
      {&TMainWindowModel::gifTypeItem, "GIF", "app_shot_1.gif", "gif"},
      {&TMainWindowModel::bmpTypeItem, "BMP", "app_shot_1.bmp", "bmp"},
      {&TMainWindowModel::pngTypeItem, "PNG", "app_shot_1.png", "png"},
  };
  std::vector<std::string> announced;  // each snapshot says where it went
  s.form.SnapshotSaved.Connect([&](const std::string& AFile) { announced.push_back(AFile); });
  for (const Case& c : cases) {
    (s.form.*c.item).Click();
    EXPECT_EQ(s.ini.ReadString("SnapShot", "Picture", "Error"), c.stored);
    s.form.snapshotButton.Click();
    const std::string file = folder + "/" + c.file;
    ASSERT_TRUE(std::filesystem::exists(file)) << file;
    EXPECT_EQ(announced, std::vector<std::string>{file});
    EXPECT_TRUE(s.LogHas("Snapshot saved: " + file));
    announced.clear();
    const fixtures::ProbedMedia picture = fixtures::ProbeMedia(file);
    EXPECT_EQ(picture.video_codec, c.codec);
    EXPECT_EQ(picture.width, 160);
  }
  // a_1 and a_2 present: the next is a_3; with a_1 deleted the next is a_1 again.
  s.form.snapshotButton.Click();
  s.form.snapshotButton.Click();
  EXPECT_TRUE(std::filesystem::exists(folder + "/app_shot_3.png"));
  std::filesystem::remove(folder + "/app_shot_1.png");
  s.form.snapshotButton.Click();
  EXPECT_TRUE(std::filesystem::exists(folder + "/app_shot_1.png"));

  // An unknown stored type is rewritten as BMP when the settings button is pressed.
  s.ini.WriteString("SnapShot", "Picture", "TIFF");
  s.form.snapshotSettingsButton.Click();
  EXPECT_EQ(s.ini.ReadString("SnapShot", "Picture", "Error"), "BMP");
  EXPECT_TRUE(s.form.bmpTypeItem.Checked());
  EXPECT_TRUE(s.dialogs.warnings.empty());

  s.form.openSnapshotFolderItem.Click();
  EXPECT_EQ(s.desktop.folders, (std::vector<std::string>{folder}));
  s.dialogs.folderAnswers.push_back(s.dir / "missing");
  s.form.setSnapshotFolderItem.Click();  // a folder that does not exist is ignored
  EXPECT_EQ(s.ini.ReadString("SnapShot", "Dir", "Error"), folder);
  s.dialogs.folderAnswers.push_back(s.dir.path());
  s.form.setSnapshotFolderItem.Click();
  EXPECT_EQ(s.ini.ReadString("SnapShot", "Dir", "Error"), s.dir.path());

  // The developer panel's capture saves through a save dialog: JPEG unless the name says BMP.
  s.dialogs.pictureAnswers.push_back(s.dir / "capture.BMP");
  s.dialogs.pictureAnswers.push_back(s.dir / "capture.png");
  s.form.CapturePicture();
  s.form.CapturePicture();
  EXPECT_EQ(s.dialogs.lastFilter, "Bitmaps (*.bmp)|*.bmp|JPEG Image File |*.jpg;*.jpeg");
  EXPECT_EQ(fixtures::ProbeMedia(s.dir / "capture.BMP").video_codec, "bmp");
  EXPECT_EQ(fixtures::ProbeMedia(s.dir / "capture.png").video_codec, "mjpeg");
}

TEST(Preview, AnAudioFileGivesNoSnapshot) {
  AppSession s;
  s.AddFile(testing::AppAudioClip("song.mp3"));
  ASSERT_TRUE(WaitFor([&] { return s.form.PreviewDuration > 0; }));
  s.form.snapshotButton.Click();
  EXPECT_TRUE(std::filesystem::is_empty(s.form.SnapshotFolder()));
}

}  // namespace
}  // namespace app
