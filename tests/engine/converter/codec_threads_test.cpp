// Codec threads: a lone conversion gets every core, parallel ones share them, and the count really
// reaches the encoder (libx264 writes the threads it used into the stream; a share of the cores becomes
// libx264's own automatic count for that many, an explicit count stays as it is). Outputs stay whole.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "converter_clips.h"
#include "converter_run_log.h"
#include "engine/converter/media_converter.h"
#include "engine/converter/thread_share.h"
#include "fixtures/engine_clips.h"
#include "support/media_libraries.h"
#include "x264_settings.h"

namespace {

using engine::CodecThreadsPerTask;
using engine::kMaxCodecThreads;

TEST(CodecThreadsPerTaskTest, SharesTheCoresAmongTheRunningTasks) {
  const struct {
    int cores, running, explicitCount, expected;
  } cases[] = {
      {8, 1, 0, 8},
      {8, 2, 0, 4},
      {8, 3, 0, 2},
      {3, 2, 0, 1},
      {2, 4, 0, 1},  // more tasks than cores: one each, never none
      {0, 1, 0, 1},
      {8, 0, 0, 8},                  // nonsense counts still give a usable answer
      {64, 1, 0, kMaxCodecThreads},  // more cores than a codec makes use of
      {8, 2, 5, 5},
      {2, 1, 40, kMaxCodecThreads},  // the user's count wins, within the codecs' limit
  };
  for (const auto& c : cases)
    EXPECT_EQ(CodecThreadsPerTask(c.cores, c.running, c.explicitCount), c.expected)
        << c.cores << " cores, " << c.running << " running, explicit " << c.explicitCount;
  EXPECT_GE(engine::MachineCores(), 1);
}

struct TRunCase {
  const char* name;
  int jobs;               // Start's worker count; 0 runs the tasks in turn
  int tasks;              // tasks converting the clip
  bool firstHasNoOutput;  // task 0 fails at its start, so the next one starts alone
  int explicitCount;      // SetCodecThreads
  int share;              // threads each converting task gets, on four cores
  int x264;               // threads libx264 reports: its own automatic count for the share
};

void PrintTo(const TRunCase& ACase, std::ostream* AOut) { *AOut << ACase.name; }

class CodecThreadsRunTest : public testsupport::ConverterLibrariesParamTest<TRunCase> {};

TEST_P(CodecThreadsRunTest, EachTaskEncodesWithItsShare) {
  const TRunCase c = GetParam();
  const std::string clip =
      fixtures::MakeClip({.name = "converter_threads.avi", .width = 320, .height = 240, .seconds = 1.0});
  const std::string dir = convtest::OutputFolder(std::string("threads_") + c.name);
  engine::TMediaConverter converter;
  converter.SetCoreCount(4);
  converter.SetCodecThreads(c.explicitCount);
  convtest::TRunLog log;
  log.Attach(converter);
  std::vector<std::string> outputs;
  for (int i = 0; i < c.tasks; ++i) {
    engine::TInputOptions input;
    const int task = converter.AddTask(clip, &input);
    ASSERT_EQ(task, i) << converter.LastErrMsg();
    if (i == 0 && c.firstHasNoOutput) continue;
    engine::TOutputOptions output = convtest::Mp4Record();
    output.VideoCodec = "libx264";
    outputs.push_back(dir + "/out" + std::to_string(i) + ".mp4");
    ASSERT_TRUE(converter.SetOutputFile(task, outputs.back(), &output)) << converter.LastErrMsg();
  }
  converter.Start(c.jobs);
  ASSERT_TRUE(convtest::WaitFor([&] { return log.RunEnded(); }));
  log.ExpectEachTaskOnceThenTheEnd(c.tasks);

  const int64_t frames = fixtures::ProbeMedia(clip, true).video_frames;
  ASSERT_GT(frames, 0);
  for (int i = c.firstHasNoOutput ? 1 : 0; i < c.tasks; ++i)
    EXPECT_EQ(converter.Tasks(i)->CodecThreads(), c.share) << "task " << i;
  for (const std::string& output : outputs) {
    EXPECT_EQ(convtest::X264Setting(output, "threads"), c.x264) << output;
    // Threaded decoders and encoders hold frames back; every one of them must still come out.
    const fixtures::ProbedMedia probed = fixtures::ProbeMedia(output, true);
    EXPECT_EQ(probed.video_frames, frames) << output;
    EXPECT_EQ(probed.audio_streams, 1) << output;
  }
}

INSTANTIATE_TEST_SUITE_P(Runs, CodecThreadsRunTest,
                         ::testing::Values(TRunCase{"alone", 1, 1, false, 0, 4, 6},
                                           TRunCase{"two_at_once", 2, 2, false, 0, 2, 3},
                                           TRunCase{"three_on_two_workers", 2, 3, false, 0, 2, 3},
                                           TRunCase{"fewer_tasks_than_workers", 3, 1, false, 0, 4, 6},
                                           TRunCase{"in_turn", 0, 2, false, 0, 4, 6},
                                           TRunCase{"three_at_once", 3, 3, false, 0, 1, 1},
                                           TRunCase{"starts_after_the_others_ended", 2, 2, true, 0, 4, 6},
                                           TRunCase{"explicit_count", 2, 2, false, 3, 3, 3}),
                         [](const ::testing::TestParamInfo<TRunCase>& AInfo) {
                           return std::string(AInfo.param.name);
                         });

}  // namespace
