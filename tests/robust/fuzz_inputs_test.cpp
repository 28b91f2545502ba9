// A fixed, seeded set of damaged copies of the generated clips goes through the probe, one conversion and
// two snapshots each (the exact picture and the player's key frame): nothing crashes, nothing hangs (a bound
// per case), and success is only ever reported with an output that can be read back.
#include <gtest/gtest.h>

#include <future>
#include <random>
#include <thread>

#include "engine/ffmpeg/custom_ffmpeg.h"
#include "fixtures/engine_clips.h"
#include "media/av_probe.h"
#include "media/picture_at.h"
#include "player/snapshot.h"
#include "robust_support.h"
#include "support/media_libraries.h"

namespace {

enum class TMutation { mFlip, mTruncate, mZeroBlock, mRepeatBlock, mHeaderOnly };
constexpr int kMutations = 5;
constexpr int kCasesPerSource = 40;
constexpr auto kBoundPerCase = std::chrono::seconds(30);  // a hang, never a slow case

std::string Mutate(std::string AData, TMutation AKind, std::mt19937& ARandom) {
  auto pick = [&](size_t AMax) { return std::uniform_int_distribution<size_t>(0, AMax)(ARandom); };
  const size_t size = AData.size();
  switch (AKind) {
    case TMutation::mFlip:
      for (int i = 0, n = 1 + static_cast<int>(pick(15)); i < n; ++i)
        AData[pick(size - 1)] ^= static_cast<char>(1 + pick(254));
      break;
    case TMutation::mTruncate:
      AData.resize(pick(size - 1));
      break;
    case TMutation::mZeroBlock: {
      const size_t at = pick(size - 1);
      std::fill_n(AData.begin() + static_cast<long>(at), std::min(size - at, 1 + pick(4095)), '\0');
      break;
    }
    case TMutation::mRepeatBlock: {
      const size_t at = pick(size - 1);
      const std::string block = AData.substr(at, 1 + pick(4095));
      AData.insert(pick(size - 1), block);
      break;
    }
    case TMutation::mHeaderOnly:
      AData.resize(std::min<size_t>(size, 16 + pick(496)));
      break;
  }
  return AData;
}

// One case: probe, convert, snapshot. Returns what went wrong, empty when the outcome was honest.
std::string RunCase(const std::string& AInput, const std::string& AOutDir) {
  std::string problems;
  {
    media::TAVProbe probe;
    if (probe.LoadFile(AInput)) probe.FileInfoText();
  }
  const std::string output = AOutDir + "/out.mp4";
  {
    engine::TCustomFFmpeg task(4);
    task.ResetEngine();
    task.ParseOption("v", "-1");
    engine::TOutputOptions options;
    options.VideoCodec = "mpeg4";
    options.AudioCodec = "aac";
    if (task.AddInputFile(AInput, nullptr) && task.SetOutputFile(output, &options) &&
        task.RunConversion() == engine::TConversionOutcome::coFinished) {
      try {
        const fixtures::ProbedMedia probed = fixtures::ProbeMedia(output);
        if (probed.video_streams + probed.audio_streams == 0)
          problems += "finished with an output of no streams; ";
      } catch (const std::exception& e) {
        problems += std::string("finished with an unreadable output: ") + e.what() + "; ";
      }
    }
  }
  const media::TPictureAt exact = media::DecodePictureAt(AInput, 500000);
  if (exact.Result == media::TPictureAtResult::paFound &&
      (exact.Width <= 0 || exact.Pixels.size() != size_t(exact.Width) * 3 * exact.Height))
    problems += "exact picture found without a whole bitmap; ";
  if (exact.Result == media::TPictureAtResult::paFailed && exact.ErrMsg.empty())
    problems += "exact picture failed without a reason; ";
  const player::TSnapshotOutcome shot =
      player::TakeSnapshot(AInput, 500000, player::TPictureType::ptPNG, AOutDir);
  if (shot.Result == player::TSnapshotResult::srSaved &&
      (!robust::fs::exists(shot.FileName) || robust::fs::file_size(shot.FileName) == 0))
    problems += "snapshot saved nothing readable; ";
  return problems;
}

TEST(FuzzInputsTest, DamagedCopiesGiveHonestOutcomes) {
  ASSERT_TRUE(testsupport::LoadLibraries(media::kConverterLibraries));
  ASSERT_TRUE(testsupport::LoadLibraries(media::kPlayerLibraries));
  const std::string sources[] = {robust::MpegPsClip(), robust::WavClip(), robust::GifClip(),
                                 robust::FlvClip(), robust::AsfClip()};
  std::mt19937 random(20240614);  // fixed: the same cases every run
  const std::string dir = robust::OutputFolder("fuzz");
  int cases = 0;
  for (const std::string& source : sources) {
    const std::string clean = robust::ReadAll(source);
    const std::string extension = robust::fs::path(source).extension().string();
    for (int i = 0; i < kCasesPerSource; ++i, ++cases) {
      const auto kind = static_cast<TMutation>(i % kMutations);
      const std::string input = dir + "/case" + std::to_string(cases) + extension;
      robust::WriteAll(input, Mutate(clean, kind, random));
      const std::string outDir = robust::OutputFolder("fuzz_out");
      SCOPED_TRACE(input);
      // The snapshot belongs to the main thread, so the case runs here and a watchdog ends a hang.
      std::promise<void> done;
      std::thread watchdog([&, finished = done.get_future()] {
        if (finished.wait_for(kBoundPerCase) == std::future_status::ready) return;
        std::fprintf(stderr, "hang on %s\n", input.c_str());
        std::fflush(nullptr);
        std::_Exit(1);  // the stuck case cannot be ended from here
      });
      const std::string problems = RunCase(input, outDir);
      done.set_value();
      watchdog.join();
      EXPECT_EQ(problems, "") << input;
      robust::fs::remove(input);
    }
  }
  EXPECT_EQ(cases, 200);
}

}  // namespace
