// Pictures on time across a frame-rate change: at every time t the output shows the source picture whose
// interval holds t, whether the change repeats pictures (10 or 23.976 -> 25 fps) or drops them
// (30 -> 25 fps), and the sound stays in step with the pictures. The sources show their own picture number
// (fixtures::NumberedClip), so each output picture can be traced back to the source picture it came from.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "app/job_records.h"
#include "engine/engine_test_support.h"

namespace {

using engine::TConversionOutcome;

constexpr double kOutputRate = 25.0;
// A source picture that starts less than a tenth of an output frame after a slot's time may take that slot
// (the engine's allowance for container timestamps rounded to the millisecond).
constexpr double kSlotAllowance = 0.1 / kOutputRate;

struct SpotCheck {
  double time;  // output time, seconds
  int picture;  // the source picture it must show
};

struct TimingCase {
  const char* name;
  int rateNum, rateDen;  // source picture rate
  int presetKey;         // the preset's own choices; 0: MPEG-4 and 16-bit PCM in AVI, through a filter
  const char* size;      // frame size over the preset's; "": the source's (256x96)
  int64_t frames;        // output pictures (as many as before pictures were placed on time)
  std::vector<SpotCheck> spots;
};

void PrintTo(const TimingCase& ACase, std::ostream* AOut) { *AOut << ACase.name; }

// The source picture whose interval holds the output time ATime (NumberedClip shows picture k from k / rate
// on, for 3 s).
int SourcePictureAt(const TimingCase& ACase, double ATime) {
  const double rate = static_cast<double>(ACase.rateNum) / ACase.rateDen;
  const int last = static_cast<int>(std::ceil(3.0 * rate - 1e-9)) - 1;
  return std::clamp(static_cast<int>(std::floor((ATime + kSlotAllowance) * rate + 1e-9)), 0, last);
}

// How far the output is off time: the pictures showing another source picture than the one of their time,
// the lead of the shown picture's start over the right one's (ms; positive: shown early), and the delays of
// the source against the output that match the most pictures (an output that runs early matches best with
// the source moved forward, at a positive delay).
struct Offset {
  int wrong = 0;
  double meanLeadMs = 0, minLeadMs = 0, maxLeadMs = 0;
  int bestFromMs = 0, bestToMs = 0;
};
Offset MeasureOffset(const TimingCase& ACase, const std::vector<fixtures::ShownPicture>& APictures) {
  Offset offset;
  const double frameMs = 1000.0 * ACase.rateDen / ACase.rateNum;
  double sum = 0;
  for (size_t i = 0; i < APictures.size(); ++i) {
    const double lead = (APictures[i].number - SourcePictureAt(ACase, APictures[i].time)) * frameMs;
    if (lead != 0) ++offset.wrong;
    sum += lead;
    offset.minLeadMs = i ? std::min(offset.minLeadMs, lead) : lead;
    offset.maxLeadMs = i ? std::max(offset.maxLeadMs, lead) : lead;
  }
  offset.meanLeadMs = APictures.empty() ? 0 : sum / static_cast<double>(APictures.size());
  int bestMatches = -1;
  for (int ms = -200; ms <= 200; ++ms) {
    int matches = 0;
    for (const fixtures::ShownPicture& p : APictures)
      if (p.number == SourcePictureAt(ACase, p.time + ms / 1000.0)) ++matches;
    if (matches > bestMatches) {
      bestMatches = matches;
      offset.bestFromMs = offset.bestToMs = ms;
    } else if (matches == bestMatches) {
      offset.bestToMs = ms;
    }
  }
  return offset;
}

class PictureTimingTest : public testsupport::ConverterLibrariesParamTest<TimingCase> {
 protected:
  // Converts the case's numbered clip to 25 fps and returns the output file.
  std::string Convert(const TimingCase& ACase) {
    const bool preset = ACase.presetKey != 0;
    const std::string input = fixtures::NumberedClip(ACase.rateNum, ACase.rateDen);
    const std::string output =
        fixtures::FreshOutputDir(std::string("timing_") + ACase.name) + (preset ? "/out.mp4" : "/out.avi");
    engine::TOutputOptions options;
    if (preset) {
      std::string error;
      const auto fields = app::WorkingFieldsForPreset(ACase.presetKey, app::kDefaultPositions, &error);
      EXPECT_TRUE(fields) << error;
      if (fields) app::FillOutputOptions(*fields, output, options);
      if (*ACase.size) options.FrameSize = ACase.size;  // scaled: the bars keep their places
    } else {
      options = enginetest::OutputOptions("mpeg4", "pcm_s16le");
      options.FrameRate = "25";
      options.VideoBitrate = 1000000;
      options.VideoFilters = "vflip";  // the bars read the same upside down
    }
    auto task = enginetest::NewTask();
    EXPECT_TRUE(task->AddInputFile(input, nullptr)) << task->LastErrMsg();
    EXPECT_TRUE(task->SetOutputFile(output, &options)) << task->LastErrMsg();
    EXPECT_EQ(task->RunConversion(), TConversionOutcome::coFinished) << task->FatalMessage();
    return output;
  }
};

TEST_P(PictureTimingTest, EachOutputPictureShowsTheSourcePictureOfItsTime) {
  const TimingCase& c = GetParam();
  // The source shows picture k from k / rate on.
  const auto source = fixtures::ReadPictureNumbers(fixtures::NumberedClip(c.rateNum, c.rateDen));
  ASSERT_FALSE(source.empty());
  for (size_t k = 0; k < source.size(); ++k) {
    ASSERT_EQ(source[k].number, static_cast<int>(k));
    ASSERT_NEAR(source[k].time, static_cast<double>(k) * c.rateDen / c.rateNum, 0.001);
  }

  const std::string output = Convert(c);
  const std::vector<fixtures::ShownPicture> pictures = fixtures::ReadPictureNumbers(output);
  ASSERT_FALSE(pictures.empty());

  // The output runs at 25 fps from 0 and has as many pictures as before.
  EXPECT_EQ(static_cast<int64_t>(pictures.size()), c.frames);
  for (size_t i = 0; i < pictures.size(); ++i) {
    ASSERT_NEAR(pictures[i].time, i / kOutputRate, 0.001) << "picture " << i;
    ASSERT_GE(pictures[i].number, 0) << "picture " << i << " shows no number";
  }

  // Every picture, then the spots around source picture boundaries by name.
  for (const fixtures::ShownPicture& p : pictures)
    EXPECT_EQ(p.number, SourcePictureAt(c, p.time)) << "at " << p.time << " s";
  for (const SpotCheck& spot : c.spots) {
    const size_t slot = static_cast<size_t>(std::lround(spot.time * kOutputRate));
    ASSERT_LT(slot, pictures.size());
    EXPECT_EQ(pictures[slot].number, spot.picture) << "at " << spot.time << " s";
  }

  const Offset offset = MeasureOffset(c, pictures);
  std::printf(
      "[ offset   ] %s: %d of %zu pictures off time; lead over the right picture mean %+.1f ms "
      "(%+.1f..%+.1f); best-matching source delay %+d..%+d ms\n",
      c.name, offset.wrong, pictures.size(), offset.meanLeadMs, offset.minLeadMs, offset.maxLeadMs,
      offset.bestFromMs, offset.bestToMs);
  EXPECT_LE(offset.bestFromMs, 0);
  EXPECT_GE(offset.bestToMs, 0);
}

// Pictures and sound start together in the source; the beep that starts at 1 s must start at 1 s in the
// output too, with the source picture of that time on screen. (Uncompressed sound only: an encoder's delay
// would blur the beep's start.)
class SoundTimingTest : public PictureTimingTest {};

TEST_P(SoundTimingTest, TheSoundStaysInStepWithThePictures) {
  const TimingCase& c = GetParam();
  const std::string output = Convert(c);
  const std::vector<fixtures::ShownPicture> pictures = fixtures::ReadPictureNumbers(output);
  ASSERT_FALSE(pictures.empty());
  EXPECT_NEAR(pictures.front().time, 0.0, 0.001);
  const double beep = fixtures::BeepStart(output, 0.5);
  EXPECT_NEAR(beep, 1.0, 0.001);
  const size_t slot = static_cast<size_t>(std::ceil(beep * kOutputRate - 0.1));
  ASSERT_LT(slot, pictures.size());
  EXPECT_EQ(pictures[slot].number, SourcePictureAt(c, 1.0));
}

// Output slots are 40 ms apart; source pictures start at n / rate.
//  10 fps: picture 2 starts at 0.2 s (a slot), picture 10 at 1.0 s (a slot); 0.08 s / 0.12 s lie 20 ms
//          either side of picture 1's start.
//  23.976 fps: picture 12 starts at 0.5005 s (slots 0.48 / 0.52), picture 36 at 1.5015 s (1.48 / 1.52).
//  30 fps: picture 7 starts at 0.2333 s and picture 8 at 0.2667 s, both between slots 0.2 and 0.28, so
//          picture 7 fills slot 0.24 and nothing else; picture 30 starts at 1.0 s (a slot).
const std::vector<SpotCheck> kSpots10 = {{0.0, 0}, {0.08, 0}, {0.12, 1}, {0.2, 2}, {0.96, 9}, {1.0, 10}};
const std::vector<SpotCheck> kSpots23976 = {{0.0, 0}, {0.48, 11}, {0.52, 12}, {1.48, 35}, {1.52, 36}};
const std::vector<SpotCheck> kSpots30 = {{0.0, 0}, {0.2, 6}, {0.24, 7}, {0.28, 8}, {0.96, 28}, {1.0, 30}};

// Preset 101: MPEG-4 and MP3 in MP4 at 25 fps (also scaled). Preset 1102: H.264 and MP3 in MP4 at 25 fps.
// As many output pictures as before: the last source picture's start in output frames, rounded (10 fps:
// 29 * 2.5 -> 73 frames).
const TimingCase kPresetCases[] = {
    {"mpeg4_10fps", 10, 1, 101, "", 73, kSpots10},
    {"mpeg4_23976fps", 24000, 1001, 101, "384x144", 74, kSpots23976},
    {"mpeg4_30fps", 30, 1, 101, "384x144", 76, kSpots30},
    {"h264_10fps", 10, 1, 1102, "", 73, kSpots10},
    {"h264_23976fps", 24000, 1001, 1102, "", 74, kSpots23976},
    {"h264_30fps", 30, 1, 1102, "", 76, kSpots30},
};
// MPEG-4 and 16-bit PCM in AVI, through a filter graph.
const TimingCase kSoundCases[] = {
    {"pcm_10fps", 10, 1, 0, "", 73, kSpots10},
    {"pcm_23976fps", 24000, 1001, 0, "", 74, kSpots23976},
    {"pcm_30fps", 30, 1, 0, "", 76, kSpots30},
};

std::string CaseName(const testing::TestParamInfo<TimingCase>& AInfo) { return AInfo.param.name; }

INSTANTIATE_TEST_SUITE_P(Presets, PictureTimingTest, testing::ValuesIn(kPresetCases), CaseName);
INSTANTIATE_TEST_SUITE_P(WithSound, PictureTimingTest, testing::ValuesIn(kSoundCases), CaseName);
INSTANTIATE_TEST_SUITE_P(WithSound, SoundTimingTest, testing::ValuesIn(kSoundCases), CaseName);

}  // namespace
