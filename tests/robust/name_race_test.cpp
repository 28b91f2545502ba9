// Two vornel-cli processes started at the same moment on the same input and folder, without --overwrite,
// may both pick the same free name: neither may replace the other's output. The one that names its file
// second takes the next free name and says so.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <latch>
#include <thread>

#include "fixtures/engine_clips.h"
#include "robust_support.h"
#include "support/media_libraries.h"

namespace {

// The race at its narrowest, made certain: the name is taken by another program while the conversion
// runs. The finished output may not replace that file; it takes the next free name and says so.
TEST(NameRaceTest, ANameTakenWhileConvertingIsNeverReplaced) {
  ASSERT_TRUE(testsupport::LoadLibraries(media::kConverterLibraries));
  const std::string dir = robust::OutputFolder("name_taken");
  const std::string taken = dir + "/robust_long.mp4";
  robust::TRun run;
  std::atomic<bool> ended{false};
  std::thread convert([&] {
    run = robust::RunCli({"convert", "--preset", "101", "--out", dir, robust::LongClip()}, 300);
    ended = true;
  });
  // The part file shows the conversion has its name; a long clip takes far longer to convert than this.
  while (!robust::fs::exists(taken + ".part") && !ended)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  robust::WriteAll(taken, "another program's whole file");
  convert.join();
  ASSERT_EQ(run.status, 0) << robust::Said(run);
  EXPECT_TRUE(robust::ReadAll(taken) == "another program's whole file") << "the other file was replaced";
  const std::string aside = dir + "/robust_long_1.mp4";
  EXPECT_NE(run.out.find("done -> " + aside + " (" + taken + " was taken meanwhile)"), std::string::npos)
      << robust::Said(run);
  EXPECT_NEAR(fixtures::ProbeMedia(aside).duration, robust::kLongClipSeconds, 0.5);
}

// Both programs pick the same free name when their starts meet closely enough; whichever names its file
// second takes the next free name.
TEST(NameRaceTest, TwoProcessesStartedTogetherKeepAnOutputEach) {
  ASSERT_TRUE(testsupport::LoadLibraries(media::kConverterLibraries));
  const std::string clip =
      fixtures::MakeClip({.name = "race.avi", .width = 320, .height = 240, .seconds = 4.0});
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const std::string dir = robust::OutputFolder("name_race");
    robust::TRun runs[2];
    std::latch start(2);
    std::thread children[2];
    for (int i = 0; i < 2; ++i)
      children[i] = std::thread([&, i] {
        start.arrive_and_wait();
        runs[i] = robust::RunCli({"convert", "--preset", "101", "--out", dir, clip}, 120);
      });
    for (std::thread& child : children) child.join();
    std::vector<std::string> said;
    for (const robust::TRun& run : runs) {
      ASSERT_EQ(run.status, 0) << robust::Said(run);
      const size_t at = run.out.find("done -> ");
      ASSERT_NE(at, std::string::npos) << robust::Said(run);
      said.push_back(run.out.substr(at + 8, run.out.find_first_of(" \n", at + 8) - at - 8));
    }
    std::sort(said.begin(), said.end());
    EXPECT_EQ(said, (std::vector<std::string>{dir + "/race.mp4", dir + "/race_1.mp4"}));
    std::vector<std::string> files = robust::FilesIn(dir);
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"race.mp4", "race_1.mp4"}));
    for (const std::string& name : files) {
      SCOPED_TRACE(name);
      EXPECT_NEAR(fixtures::ProbeMedia(dir + "/" + name).duration, 4.0, 0.3);
    }
  }
}

}  // namespace
