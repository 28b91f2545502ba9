// One whole session, as a user works through the window: start-up, adding files in every way, setting
// up the jobs, a run with two conversions at once that is paused, resumed, stopped and started again,
// the end of the run, the preview with a seek and snapshots, and clearing the list.
#include <gtest/gtest.h>

#include <filesystem>

#include "../app_session.h"
#include "fixtures/engine_clips.h"
#include "player/component/media_player.h"

namespace app {
namespace {

using testing::AppClip;
using testing::AppSession;

TEST(Session, FromStartUpToConvertedFilesAndSnapshots) {
  AppSession s;
  s.options.threadCountChooser.Select(1);  // two conversions at once
  s.options.okButton.Click();
  EXPECT_EQ(s.ini.ReadString("Options", "Thread_Count", "Error"), "2");

  // One file, then two more, then a folder with a song and a text file.
  s.AddFile(AppClip("one.avi", 3.0));
  s.AddFiles({AppClip("two.avi", 3.0), AppClip("three.avi", 3.0)});
  fixtures::TempFolder folder;
  std::filesystem::copy_file(testing::AppAudioClip("song.mp3"), folder / "song.mp3");
  folder.write("readme.txt", "not media");
  s.dialogs.folderAnswers.push_back(folder.path());
  s.form.addFolderItem.Click();
  ASSERT_EQ(s.form.jobList.Count(), 4);
  EXPECT_TRUE(s.LogHas("***File load error: "));

  // The song is converted to MP3; "two" becomes an H.264 MP4 at its own frame size, renamed.
  s.form.jobList.SetSelected(3);
  s.SelectPreset(200);
  s.form.jobList.SetSelected(2);
  s.SelectPreset(302);
  s.form.resolutionChooser.Select(0);  // keep the source's frame size
  s.form.JobListDoubleClick();
  s.form.renameEdit.SetText("第二个");
  s.form.CommitRename();
  s.form.moveUpButton.Click();  // "two" moves to row 1
  ASSERT_EQ(s.Cell(1, jcOutputFile), "第二个.mp4");
  EXPECT_EQ(s.Cell(1, jcVideoCodec), "libx264");

  // Start, pause, resume, stop, and start again.
  s.options.doNothingChoice.Click();
  s.form.startButton.Click();
  s.form.pauseButton.Click();
  s.form.resumeButton.Click();
  s.form.stopItem.Click();
  ASSERT_TRUE(s.WaitForRunEnd());
  s.options.openFolderChoice.Click();
  s.form.startButton.Click();
  ASSERT_TRUE(s.WaitForRunEnd());
  EXPECT_EQ(s.desktop.folders, (std::vector<std::string>{s.form.OutputFolder}));
  EXPECT_TRUE(s.dialogs.warnings.empty());
  for (int row = 0; row < 4; ++row) {
    EXPECT_EQ(s.Cell(row, jcProgress), "100%") << row;
    const fixtures::ProbedMedia out = fixtures::ProbeMedia(s.OutputPath(row));
    EXPECT_EQ(out.audio_streams, 1) << row;
  }
  const fixtures::ProbedMedia second = fixtures::ProbeMedia(s.OutputPath(1));
  EXPECT_EQ(second.video_codec, "h264");
  EXPECT_EQ(second.width, 160);
  EXPECT_EQ(s.Cell(1, jcFrameSize), "");
  EXPECT_EQ(fixtures::ProbeMedia(s.OutputPath(3)).video_streams, 0);

  // Preview the first job, seek to the middle, and take a PNG snapshot there.
  s.form.jobList.SetSelected(0);
  ASSERT_TRUE(base::MainThread::waitUntil([&] { return s.LogHas("Pause"); }, std::chrono::seconds(10)));
  s.form.PositionSliderPressed();
  s.form.positionSlider.SetPosition(s.form.positionSlider.Max() / 2);
  s.form.PositionSliderReleased();
  ASSERT_TRUE(base::MainThread::waitUntil([&] { return s.form.Player().CurrentPTS() >= 1400000; },
                                          std::chrono::seconds(10)));
  s.form.playerPauseButton.Click();
  s.form.pngTypeItem.Click();
  s.form.snapshotButton.Click();
  EXPECT_EQ(fixtures::ProbeMedia(s.form.SnapshotFolder() + "/app_one_1.png").video_codec, "png");

  // A new batch begins with a cleared list.
  s.dialogs.questionAnswer = true;  // 清空 asks while jobs are unconverted
  s.form.clearItem.Click();
  EXPECT_EQ(s.form.jobList.Count(), 0);
  EXPECT_TRUE(s.form.AddGroup.Enabled());
  EXPECT_EQ(s.form.Player().PlayState(), player::TPlayState::psStop);
}

}  // namespace
}  // namespace app
