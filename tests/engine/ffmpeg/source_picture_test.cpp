// What a re-encoded picture keeps of its source: 10-bit depth when asked (an 8-bit source stays 8-bit),
// the colour description, and the HDR10 static metadata where the libraries carry it.
#include <gtest/gtest.h>

#include <string>

#include "engine/engine_test_support.h"
#include "fixtures/modern_clips.h"

namespace {

using engine::TConversionOutcome;

fixtures::FileFacts Convert(const std::string& AInput, const std::string& AName, const char* AEncoder,
                            const char* AFile, bool AKeepDepth, const char* AExtOptions) {
  const std::string output = fixtures::FreshOutputDir(AName) + "/" + AFile;
  auto task = enginetest::NewTask();
  EXPECT_TRUE(task->AddInputFile(AInput, nullptr)) << task->LastErrMsg();
  engine::TOutputOptions options = enginetest::OutputOptions(AEncoder, "");
  options.DisableAudio = true;
  options.KeepHighBitDepth = AKeepDepth;
  options.VideoQuality = 30;
  options.ExtOptions = AExtOptions;
  EXPECT_TRUE(task->SetOutputFile(output, &options)) << task->LastErrMsg();
  EXPECT_EQ(task->RunConversion(), TConversionOutcome::coFinished) << task->FatalMessage();
  return fixtures::ReadFileFacts(output);
}

struct DepthCase {
  const char* name;
  const char* encoder;
  const char* file;
  const char* extOptions;  // fast settings: these tests are about what is kept, not how well
  bool frameHdr;           // the encoder writes HDR10 metadata into the bitstream itself
};

class SourcePictureTest : public testsupport::ConverterLibrariesParamTest<DepthCase> {};

TEST_P(SourcePictureTest, TenBitHdrSourceKeepsDepthColourAndHdr10) {
  const DepthCase& c = GetParam();
  const fixtures::FileFacts facts =
      Convert(fixtures::Hdr10Clip(), std::string("hdr_") + c.name, c.encoder, c.file, true, c.extOptions);
  ASSERT_EQ(facts.streams.size(), 1u);
  const fixtures::StreamFacts& video = facts.streams[0];
  EXPECT_EQ(video.pix_fmt, "yuv420p10le");
  EXPECT_EQ(video.primaries, "bt2020");
  EXPECT_EQ(video.transfer, "smpte2084");
  EXPECT_EQ(video.matrix, "bt2020nc");
  EXPECT_EQ(video.range, "tv");
  // The container's copy of the metadata (Matroska's colour element).
  EXPECT_TRUE(video.mastering_display);
  EXPECT_TRUE(video.content_light);
  if (c.frameHdr) {
    EXPECT_TRUE(facts.frame_mastering_display) << c.encoder << " wrote no mastering display SEI";
    EXPECT_TRUE(facts.frame_content_light);
    EXPECT_EQ(facts.frame_max_luminance, 1000);
  }
}

TEST_P(SourcePictureTest, EightBitSourceStaysEightBitAndAnEightBitPresetNarrowsOnlyWithoutTheFlag) {
  const DepthCase& c = GetParam();
  EXPECT_EQ(Convert(fixtures::QualitySourceClip(), std::string("sdr_") + c.name, c.encoder, c.file, true,
                    c.extOptions)
                .streams.at(0)
                .pix_fmt,
            "yuv420p");
  // An 8-bit preset names its format (pix_fmt=yuv420p): without the flag that holds, HDR10 metadata goes
  // with the depth, and the description still says what the picture is.
  const std::string eightBit = std::string(c.extOptions) + "\npix_fmt=yuv420p";
  const fixtures::FileFacts narrowed = Convert(fixtures::Hdr10Clip(), std::string("narrow_") + c.name,
                                               c.encoder, c.file, false, eightBit.c_str());
  EXPECT_EQ(narrowed.streams.at(0).pix_fmt, "yuv420p");
  EXPECT_EQ(narrowed.streams.at(0).transfer, "smpte2084");
  EXPECT_FALSE(narrowed.streams.at(0).mastering_display);
  const fixtures::FileFacts kept = Convert(fixtures::Hdr10Clip(), std::string("kept_") + c.name, c.encoder,
                                           c.file, true, eightBit.c_str());
  EXPECT_EQ(kept.streams.at(0).pix_fmt, "yuv420p10le");
}

INSTANTIATE_TEST_SUITE_P(
    Encoders, SourcePictureTest,
    testing::Values(DepthCase{"x265", "libx265", "out.mkv", "preset=ultrafast", true},
                    DepthCase{"svtav1", "libsvtav1", "out.mkv", "preset=12", false},
                    DepthCase{"vp9", "libvpx-vp9", "out.webm", "deadline=realtime\ncpu-used=8", false}),
    [](const testing::TestParamInfo<DepthCase>& info) { return std::string(info.param.name); });

}  // namespace
