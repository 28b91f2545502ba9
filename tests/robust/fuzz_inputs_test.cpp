// A fixed, seeded set of damaged copies of the generated clips goes through the probe, one conversion (to
// each preset family in turn) and two snapshots each (the exact picture and the player's key frame):
// nothing crashes, nothing hangs (a bound per case), success is only ever reported with an output that can be
// read back, and no output runs away: it lasts at most the input's duration + 10 % (timestamp damage changes
// no content, so there the clean clip's duration is the input's; robust::BoundSeconds).
#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "damaged_media.h"
#include "support/media_libraries.h"

namespace {

using robust::TMutation;
constexpr int kCasesPerSource = 48;
constexpr auto kBoundPerCase = std::chrono::seconds(30);  // a hang, never a slow case

TEST(FuzzInputsTest, DamagedCopiesGiveHonestOutcomes) {
  ASSERT_TRUE(testsupport::LoadLibraries(media::kConverterLibraries));
  ASSERT_TRUE(testsupport::LoadLibraries(media::kPlayerLibraries));
  const std::vector<std::string> sources = robust::FuzzSources();
  std::mt19937 random(20240614);  // fixed: the same cases every run
  const std::string dir = robust::OutputFolder("fuzz");
  int cases = 0;
  for (const std::string& source : sources) {
    const std::string clean = robust::ReadAll(source);
    const std::string extension = robust::fs::path(source).extension().string();
    const double cleanSeconds = fixtures::ProbeMedia(source).duration;
    for (int i = 0; i < kCasesPerSource; ++i, ++cases) {
      const auto kind = static_cast<TMutation>(i % robust::kMutations);
      const std::string input = dir + "/case" + std::to_string(cases) + extension;
      robust::WriteAll(input, robust::Mutate(clean, kind, extension, random));
      const std::string outDir = robust::OutputFolder("fuzz_out");
      // Every preset family in turn, over every source and mutation.
      const robust::TFuzzTarget& target = robust::kFuzzTargets[cases % robust::kFuzzTargetCount];
      SCOPED_TRACE(input + " to " + target.Family);
      // The snapshot belongs to the main thread, so the case runs here and a watchdog ends a hang.
      std::promise<void> done;
      std::thread watchdog([&, finished = done.get_future()] {
        if (finished.wait_for(kBoundPerCase) == std::future_status::ready) return;
        std::fprintf(stderr, "hang on %s\n", input.c_str());
        std::fflush(nullptr);
        std::_Exit(1);  // the stuck case cannot be ended from here
      });
      const std::string problems = robust::RunCase(
          input, outDir, robust::BoundSeconds(kind, extension, cleanSeconds), target.PresetKey);
      done.set_value();
      watchdog.join();
      EXPECT_EQ(problems, "") << input;
      if (problems.empty()) robust::fs::remove(input);  // a failing one stays, to look into
    }
  }
  EXPECT_EQ(cases, 7 * kCasesPerSource);
}

}  // namespace
