// vornel-cli convert writes each output as "<name>.part" and names it only when done: a kill in the middle
// of a conversion leaves the part file and nothing under the finished name, and a later run converts the
// file again as if nothing had happened, under the name it would have had.
#include <gtest/gtest.h>

#include <algorithm>

#include "fixtures/engine_clips.h"
#include "robust_support.h"
#include "support/media_libraries.h"

namespace {

std::vector<std::string> SortedFilesIn(const std::string& AFolder) {
  std::vector<std::string> names = robust::FilesIn(AFolder);
  std::sort(names.begin(), names.end());
  return names;
}

TEST(PartFilesTest, AKilledConvertLeavesOnlyItsPartFileAndALaterRunConvertsAgain) {
  ASSERT_TRUE(testsupport::LoadLibraries(media::kConverterLibraries));
  const std::string clip = robust::LongClip();
  const std::string dir = robust::OutputFolder("killed_convert");
  const std::vector<std::string> convert = {"convert", "--preset", "101", "--out", dir, clip};
  const robust::TRun killed = robust::RunCli(
      convert, 60, {.signal = SIGKILL, .afterFile = dir + "/robust_long.mp4.part", .delayMs = 300});
  ASSERT_FALSE(killed.timedOut) << robust::Said(killed);
  EXPECT_EQ(killed.killedBy, SIGKILL) << robust::Said(killed);
  EXPECT_EQ(SortedFilesIn(dir), (std::vector<std::string>{"robust_long.mp4.part"}));

  // Nobody holds that part file any more: the re-run takes it over and writes the name it would have
  // written, and the part file is gone. A part file of another name is none of its business.
  robust::WriteAll(dir + "/other.mp4.part", "someone else's");
  const struct {
    std::vector<std::string> extra;
    const char* output;
  } reruns[] = {{{}, "robust_long.mp4"}, {{}, "robust_long_1.mp4"}, {{"--overwrite"}, "robust_long.mp4"}};
  for (const auto& rerun : reruns) {
    SCOPED_TRACE(rerun.output);
    std::vector<std::string> args = convert;
    args.insert(args.begin() + 1, rerun.extra.begin(), rerun.extra.end());
    const robust::TRun run = robust::RunCli(args, 300);
    ASSERT_EQ(run.status, 0) << robust::Said(run);
    EXPECT_NE(run.out.find("done -> " + dir + "/" + rerun.output), std::string::npos) << robust::Said(run);
    const fixtures::ProbedMedia probed = fixtures::ProbeMedia(dir + "/" + rerun.output);
    EXPECT_EQ(probed.video_streams, 1);
    EXPECT_NEAR(probed.duration, robust::kLongClipSeconds, 0.5);
  }
  EXPECT_EQ(SortedFilesIn(dir),
            (std::vector<std::string>{"other.mp4.part", "robust_long.mp4", "robust_long_1.mp4"}));
  EXPECT_EQ(robust::ReadAll(dir + "/other.mp4.part"), "someone else's");
}

}  // namespace
