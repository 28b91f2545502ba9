// The later presets in the window: a run gives the engine, for each row, the record vornel-cli builds for
// the same preset and chooser positions, with the options dialog's hardware choice.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/job_batch.h"
#include "app_session.h"

namespace app {
namespace {

using catalogue::TChooser;
using testing::AppClip;
using testing::AppSession;

// vornel-cli's record (convert and batch run build it so).
engine::TOutputOptions CliRecord(int AKey, const TChooserPositions& APositions, bool AHardware,
                                 const std::string& AOutput) {
  // The output folder handed to MakeBatchJob is the folder of the window's own output path, so the
  // file name the command line builds matches the row's; the error text is filled only when no job
  // comes back.
  std::string error;
  const auto job = MakeBatchJob("/v/a.avi", AKey, APositions,
                                std::filesystem::path(AOutput).parent_path().string(), false, error);
  EXPECT_TRUE(job) << AKey << ": " << error;
  // A failed job has already been reported above; an empty record lets the field checks below go
  // on and fail one by one instead of stopping the test.
  if (!job) return {};
  // The same hardware choice the window was run with goes in here, so the two records can only
  // differ by how they were built.
  const auto record = BatchJobOutputRecord(*job, AOutput, AHardware, error);
  EXPECT_TRUE(record) << AKey << ": " << error;
  return record.value_or(engine::TOutputOptions{});
}

// Each case moves exactly one chooser of its preset, so the command line can rebuild the row's
// positions from the defaults plus that one change.
TEST(LaterPresets, TheWindowGivesTheEngineTheRecordTheCliGives) {
  struct Case {
    int key;
    TChooser chooser;
    int position;
  } cases[] = {
      {2901, TChooser::VideoBitrate, 0},  // 高质量 CRF 22
      {2906, TChooser::VideoBitrate, 2},  // 较小文件 CRF 41
      {2904, TChooser::Size, 4},          // 720*480 at the default level
      {2908, TChooser::Size, 0},          // a container change
      {3003, TChooser::AudioBitrate, 0},  // AAC 128 kbps
      {3001, TChooser::SampleRate, 3},    // FLAC at 44100 Hz
  };
  for (const bool hardware : {true, false}) {
    SCOPED_TRACE(hardware ? "硬件编码 自动" : "硬件编码 关闭");
    // Each hardware choice gets a fresh session, and the options dialog is set before any row is
    // added, so every job is built under that choice.
    AppSession s;
    (hardware ? s.options.hardwareAutoChoice : s.options.hardwareOffChoice).Click();
    for (const Case& c : cases) {
      s.AddFile(AppClip("a.avi"));
      // Selecting the row just added makes the preset and chooser changes below apply to that row
      // only, not to the rows already set.
      s.form.jobList.SetSelected(s.form.jobList.Count() - 1);
      s.SelectPreset(c.key);
      s.form.Chooser(c.chooser).Select(c.position);
    }
    s.form.startButton.Click();
    ASSERT_TRUE(s.WaitForRunEnd());
    // The rows stand in the order the cases added them, so row i is checked against case i.
    for (int row = 0; row < static_cast<int>(std::size(cases)); ++row) {
      const Case& c = cases[row];
      SCOPED_TRACE(c.key);
      TChooserPositions positions = kDefaultPositions;
      // For example, case {2906, VideoBitrate, 2} gives the default positions with only the video
      // bitrate slot set to 2.
      positions[static_cast<size_t>(c.chooser)] = c.position;
      const engine::TOutputOptions cli = CliRecord(c.key, positions, hardware, s.OutputPath(row));
      const engine::TOutputOptions& window = s.form.Jobs[static_cast<size_t>(row)].OutputRecord;
      EXPECT_EQ(window.VideoCodec, cli.VideoCodec);
      EXPECT_EQ(window.AudioCodec, cli.AudioCodec);
      EXPECT_EQ(window.VideoQuality, cli.VideoQuality);
      EXPECT_EQ(window.VideoBitrate, cli.VideoBitrate);
      EXPECT_EQ(window.AudioBitrate, cli.AudioBitrate);
      EXPECT_EQ(window.AudioSampleRate, cli.AudioSampleRate);
      EXPECT_EQ(window.AudioChannels, cli.AudioChannels);
      EXPECT_EQ(window.FrameSize, cli.FrameSize);
      EXPECT_EQ(window.FrameRate, cli.FrameRate);
      EXPECT_EQ(window.FrameAspectRatio, cli.FrameAspectRatio);
      EXPECT_EQ(window.DisableVideo, cli.DisableVideo);
      EXPECT_EQ(window.ExtOptions, cli.ExtOptions);
      EXPECT_EQ(window.AllStreams, cli.AllStreams);
      EXPECT_EQ(window.KeepHighBitDepth, cli.KeepHighBitDepth);
      // Both sides are checked against the chosen setting, not just against each other, so a
      // hardware flag ignored in both places still fails.
      EXPECT_EQ(window.HardwareEncoding, hardware);
      EXPECT_EQ(cli.HardwareEncoding, hardware);
      // The output record only counts if the row really converted; a row that never ran would not
      // show 100%.
      EXPECT_EQ(s.Cell(row, jcProgress), "100%") << "the job converted";
    }
  }
}

}  // namespace
}  // namespace app
