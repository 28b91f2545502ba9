// Damaged timestamps: a packet whose time jumps a minute ahead (alone, or with everything after it) must
// neither fill the jump with repeated pictures nor carry the output past the input's end. The output
// stays about as long as the input, the log says so once, and progress never reads above 100 %.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/ffmpeg/custom_ffmpeg.h"
#include "fixtures/engine_clips.h"
#include "media/ff_logger.h"
#include "robust_support.h"
#include "support/media_libraries.h"

namespace {

struct TJumpCase {
  const char* name;
  bool flv;  // else MPEG-PS, whose jumps the input side takes as discontinuities already
  robust::TTimestampJump jump;
  bool copy = false;  // the container change: the streams copied as they are
};

TEST(TimestampJumpsTest, AJumpIsADiscontinuityNotAGapToFill) {
  ASSERT_TRUE(testsupport::LoadLibraries(media::kConverterLibraries));
  const TJumpCase cases[] = {
      {"FLV, one picture a minute ahead", true, {.JumpMs = 60000, .From = 10, .OnlyOne = true}},
      {"FLV, pictures from the tenth on a minute ahead", true, {.JumpMs = 60000, .From = 10}},
      {"FLV, everything from the tenth packet on an hour ahead",
       true,
       {.JumpMs = 3600000, .From = 10, .VideoOnly = false}},
      {"FLV, one picture a day ahead", true, {.JumpMs = 86400000, .From = 5, .OnlyOne = true}},
      {"MPEG-PS, one picture a minute ahead", false, {.JumpMs = 60000, .From = 10, .OnlyOne = true}},
      {"MPEG-PS, pictures from the tenth on a minute ahead", false, {.JumpMs = 60000, .From = 10}},
      {"MPEG-PS copied, one picture a minute ahead",
       false,
       {.JumpMs = 60000, .From = 10, .OnlyOne = true},
       true},
      {"MPEG-PS copied, pictures from the tenth on a minute ahead",
       false,
       {.JumpMs = 60000, .From = 10},
       true},
      {"MPEG-PS copied, everything from the tenth packet on an hour ahead",
       false,
       {.JumpMs = 3600000, .From = 10, .VideoOnly = false},
       true},
  };
  const std::string dir = robust::OutputFolder("timestamp_jumps");
  for (const TJumpCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string source = c.flv ? robust::FlvClip() : robust::MpegPsClip();
    const double cleanSeconds = fixtures::ProbeMedia(source).duration;
    const std::string clean = robust::ReadAll(source);
    const std::string damaged =
        c.flv ? robust::JumpFlvTimestamps(clean, c.jump) : robust::JumpMpegPsTimestamps(clean, c.jump);
    ASSERT_NE(damaged, clean) << "the damage found no packet to change";
    const std::string input = dir + (c.flv ? "/jump.flv" : "/jump.mpg");
    const std::string output = dir + "/jump.mp4";
    robust::WriteAll(input, damaged);

    std::string log;
    media::FFLogger().SetOnLog([&](const void*, uint32_t, media::TLogLevel ALevel, const std::string& AMsg) {
      if (ALevel <= media::TLogLevel::llWarning) log += AMsg + "\n";
    });
    int64_t mostPercent = 0;
    {
      engine::TCustomFFmpeg task(4);
      task.ResetEngine();
      engine::TOutputOptions options;
      options.VideoCodec = c.copy ? "copy" : "mpeg4";
      options.AudioCodec = c.copy ? "copy" : "aac";
      task.ReportInterval = 0;
      task.FOnProgress = [&](engine::TCustomFFmpeg*, int, int, int, float, float, int64_t, int64_t ACurrent,
                             int64_t ATotal) {
        if (ATotal > 0) mostPercent = std::max(mostPercent, ACurrent * 100 / ATotal);
      };
      ASSERT_TRUE(task.AddInputFile(input, nullptr)) << task.LastErrMsg();
      ASSERT_TRUE(task.SetOutputFile(output, &options)) << task.LastErrMsg();
      EXPECT_EQ(task.RunConversion(), engine::TConversionOutcome::coFinished) << task.FatalMessage();
    }
    media::FFLogger().SetOnLog(nullptr);
    const fixtures::ProbedMedia probed = fixtures::ProbeMedia(output, true);
    EXPECT_EQ(probed.video_streams, 1);
    EXPECT_LE(probed.duration, cleanSeconds * 1.1) << log;
    EXPECT_GE(probed.duration, cleanSeconds * 0.5) << log;
    EXPECT_LE(mostPercent, 100);
    size_t told = 0;
    for (size_t at = log.find("taken as a discontinuity"); at != std::string::npos;
         at = log.find("taken as a discontinuity", at + 1))
      ++told;
    // A copied stream sees the jump the input side let through; an encoded one only FLV's.
    if (!c.copy) {
      EXPECT_EQ(told, c.flv ? 1u : 0u) << log;
    }
  }
}

}  // namespace
