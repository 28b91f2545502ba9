// Constant quality: the record's quality level reaches each encoder's own constant-quality mode, and the
// bit-rate fields no longer decide the size.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/engine_test_support.h"
#include "fixtures/modern_clips.h"

namespace {

namespace fs = std::filesystem;
using engine::TConversionOutcome;

struct QualityCase {
  const char* encoder;
  const char* file;
  int better;  // the level that keeps more detail (lower number)
  int smaller;
  // Text the encoder writes into the stream about its rate control ("" when it writes none), with %d for
  // the level.
  const char* settingsText;
};

class ConstantQualityTest : public testsupport::ConverterLibrariesParamTest<QualityCase> {
 protected:
  static std::string Convert(const QualityCase& c, int ALevel) {
    const std::string output =
        fixtures::FreshOutputDir(std::string("cq_") + c.encoder + "_" + std::to_string(ALevel)) + "/" +
        c.file;
    enginetest::LogCapture log(media::TLogLevel::llInfo);
    auto task = enginetest::NewTask();
    EXPECT_TRUE(task->AddInputFile(fixtures::QualitySourceClip(), nullptr)) << task->LastErrMsg();
    engine::TOutputOptions options = enginetest::OutputOptions(c.encoder, "");
    options.DisableAudio = true;
    options.VideoQuality = ALevel;
    // A bit rate far below what either level needs: were it used, both files would be about its size.
    options.VideoBitrate = 20000;
    EXPECT_TRUE(task->SetOutputFile(output, &options)) << task->LastErrMsg();
    EXPECT_EQ(task->RunConversion(), TConversionOutcome::coFinished) << task->FatalMessage() << "\n"
                                                                     << log.Text();
    return output;
  }
};

TEST_P(ConstantQualityTest, LevelsOrderTheSizesAndTheBitRateIsNotUsed) {
  const QualityCase& c = GetParam();
  const std::string better = Convert(c, c.better);
  const std::string smaller = Convert(c, c.smaller);
  const auto betterSize = fs::file_size(better);
  const auto smallerSize = fs::file_size(smaller);
  EXPECT_GT(betterSize, smallerSize * 11 / 10) << c.encoder;
  // 20 kbit/s for 1 s is 2500 bytes; constant quality at the better level needs many times that.
  EXPECT_GT(betterSize, 4u * 2500u) << c.encoder;
  EXPECT_EQ(fixtures::ProbeMedia(better, true).video_frames, 25);
  if (*c.settingsText) {
    const std::string bytes = fixtures::FileBytes(better);
    EXPECT_NE(bytes.find("rc=crf"), std::string::npos) << c.encoder << " did not run in CRF mode";
    char expected[32];
    std::snprintf(expected, sizeof expected, c.settingsText, c.better);
    EXPECT_NE(bytes.find(expected), std::string::npos) << expected;
  }
}

INSTANTIATE_TEST_SUITE_P(Encoders, ConstantQualityTest,
                         testing::Values(QualityCase{"libx264", "x264.mkv", 18, 32, "crf=%d.0"},
                                         QualityCase{"libx265", "x265.mkv", 20, 34, "crf=%d.0"},
                                         QualityCase{"libsvtav1", "av1.mkv", 25, 50, ""},
                                         QualityCase{"libvpx-vp9", "vp9.webm", 20, 45, ""}),
                         [](const testing::TestParamInfo<QualityCase>& info) {
                           std::string name = info.param.encoder;
                           for (char& ch : name)
                             if (ch == '-') ch = '_';
                           return name;
                         });

TEST_F(ConstantQualityTest, EncoderWithoutAConstantQualityModeKeepsItsBitRateAndSaysSo) {
  enginetest::LogCapture log;
  const std::string output = fixtures::FreshOutputDir("cq_mpeg4") + "/out.avi";
  auto task = enginetest::NewTask();
  ASSERT_TRUE(task->AddInputFile(fixtures::QualitySourceClip(), nullptr)) << task->LastErrMsg();
  engine::TOutputOptions options = enginetest::OutputOptions("mpeg4", "");
  options.DisableAudio = true;
  options.VideoQuality = 23;
  options.VideoBitrate = 100000;
  ASSERT_TRUE(task->SetOutputFile(output, &options)) << task->LastErrMsg();
  ASSERT_EQ(task->RunConversion(), TConversionOutcome::coFinished) << task->FatalMessage();
  EXPECT_NE(log.Text().find("has no constant-quality mode"), std::string::npos) << log.Text();
  EXPECT_LT(fs::file_size(output), 150000u);  // near 100 kbit/s, far from the source's 4 Mbit/s
}

TEST_F(ConstantQualityTest, ALevelOutOfTheEncodersRangeIsRefused) {
  auto task = enginetest::NewTask();
  ASSERT_TRUE(task->AddInputFile(fixtures::QualitySourceClip(), nullptr)) << task->LastErrMsg();
  engine::TOutputOptions options = enginetest::OutputOptions("libsvtav1", "");
  options.VideoQuality = 64;  // SVT-AV1's scale ends at 63
  EXPECT_FALSE(task->SetOutputFile(fixtures::FreshOutputDir("cq_range") + "/out.mkv", &options));
  EXPECT_NE(task->LastErrMsg().find("out of range"), std::string::npos) << task->LastErrMsg();
}

}  // namespace
