// Options through the whole engine: a short clip converted with a target, a built-in preset and a substituted
// encoder, the output probed for what the options asked.
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "engine/converter/media_converter.h"
#include "fixtures/media_fixtures.h"
#include "media/av.h"
#include "media/codec.h"
#include "media/ff_logger.h"
#include "support/media_libraries.h"

namespace {

struct TStreamFacts {
  AVMediaType Type;
  std::string Codec;
  int Width, Height, Profile, SampleRate, Channels;
};

// Collects one entry per stream in container order, or an empty list when the file cannot be
// opened or its stream info cannot be read; an empty list then surfaces as a failure from Find
// rather than a crash.
std::vector<TStreamFacts> ProbeStreams(const std::string& AFile) {
  std::vector<TStreamFacts> streams;
  AVFormatContext* ctx = nullptr;
  if (av::avformat_open_input(&ctx, AFile.c_str(), nullptr, nullptr) < 0) return streams;
  if (media::FindStreamInfo(ctx) >= 0) {
    for (unsigned i = 0; i < ctx->nb_streams; ++i) {
      const AVCodecParameters* par = ctx->streams[i]->codecpar;
      // The codec is recorded by its library name, such as "mpeg2video" or "aac", and the channel
      // count is taken from the channel layout.
      streams.push_back({par->codec_type, av::avcodec_get_name(par->codec_id), par->width, par->height,
                         par->profile, par->sample_rate, par->ch_layout.nb_channels});
    }
  }
  // Reached both when the stream info was read and when it was not, so the opened input is always
  // closed before returning.
  av::avformat_close_input(&ctx);
  return streams;
}

class OptionsConversion : public testing::Test {
 protected:
  // The libraries must load before the clip is made; the clip is one second long and is rebuilt
  // for each test, and the output folder is created if it does not exist.
  void SetUp() override {
    ASSERT_TRUE(testsupport::LoadLibraries(media::kConverterLibraries));
    Clip = fixtures::MakeClip({.name = "options_source.avi", .seconds = 1.0});
    Folder = fixtures::RunDir() + "/options_out";
    std::filesystem::create_directories(Folder);
  }

  // Converts the clip without worker threads; the output's streams, empty after a failure.
  std::vector<TStreamFacts> Convert(const std::string& AName, engine::TOutputOptions AOutput) {
    const std::string out = Folder + "/" + AName;
    // Removes any output left by an earlier run, so a conversion that writes nothing cannot be
    // probed as if it had succeeded.
    std::filesystem::remove(out);
    engine::TMediaConverter converter;
    std::vector<engine::TTerminateInfo> ends;
    // Every termination the component reports is kept here and checked once Start has returned.
    converter.OnTerminate = [&](void*, const engine::TTerminateInfo& AInfo) { ends.push_back(AInfo); };
    engine::TInputOptions input;
    const int task = converter.AddTask(Clip, &input);
    EXPECT_GE(task, 0) << converter.LastErrMsg();
    // A refused task or output file ends the case with an empty stream list, which Find then
    // reports as a missing stream.
    if (task < 0) return {};
    if (!converter.SetOutputFile(task, out, &AOutput)) {
      ADD_FAILURE() << converter.LastErrMsg();
      return {};
    }
    // With no worker threads the run happens in this thread, so every termination has been
    // recorded by the time Start returns, and the loop below sees them all.
    converter.Start(0);
    // An exception in any termination fails the case with the file name, but the output is still
    // probed so its stream mismatches are reported too.
    for (const auto& end : ends) EXPECT_FALSE(end.Exception) << AName << ": " << end.ExceptionMsg;
    return ProbeStreams(out);
  }

  // Returns the first stream of the given type; on a miss it records a non-fatal failure and
  // returns null, so callers must assert on the pointer before using it.
  const TStreamFacts* Find(const std::vector<TStreamFacts>& AStreams, AVMediaType AType) {
    for (const auto& s : AStreams)
      if (s.Type == AType) return &s;
    ADD_FAILURE() << "no stream of type " << AType;
    return nullptr;
  }

  std::string Clip;
  std::string Folder;
};

// Each disc target with a norm must yield that target's codecs, picture size, sample rate and two
// audio channels, with no buffer-size warning from the muxer.
TEST_F(OptionsConversion, DiscTargetsMakeTheirStreams) {
  struct Case {
    engine::TOptionTargetType Target;
    engine::TOptionNormType Norm;
    const char* File;
    const char* VideoCodec;
    int Width, Height;
    const char* AudioCodec;
    int SampleRate;
  } cases[] = {
      {engine::TOptionTargetType::ttVCD, engine::TOptionNormType::ntNTSC, "vcd_ntsc.mpg", "mpeg1video", 352,
       240, "mp2", 44100},
      {engine::TOptionTargetType::ttSVCD, engine::TOptionNormType::ntPAL, "svcd_pal.mpg", "mpeg2video", 480,
       576, "mp2", 44100},
      {engine::TOptionTargetType::ttDVD, engine::TOptionNormType::ntPAL, "dvd_pal.vob", "mpeg2video", 720,
       576, "ac3", 48000},
      {engine::TOptionTargetType::ttDVD, engine::TOptionNormType::ntAuto, "dvd_auto.vob", "mpeg2video", 720,
       576, "ac3", 48000},  // the 25 fps input decides: PAL
  };
  std::vector<std::string> logLines;
  // The handler captures the local list by reference, so it is removed again at the end of the
  // test.
  media::FFLogger().SetOnLog(
      [&](const void*, uint32_t, media::TLogLevel, const std::string& ALine) { logLines.push_back(ALine); });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.File);
    // Cleared for each case, so each case is checked only against the lines its own conversion
    // logged.
    logLines.clear();
    engine::TOutputOptions output;
    output.TargetType = c.Target;
    output.NormType = c.Norm;
    // The default norm is NTSC, so the automatic DVD case coming out at 720x576 shows that the
    // input decided the norm, not the default.
    output.NormDefault = engine::TOptionNormType::ntNTSC;
    const auto streams = Convert(c.File, output);
    const TStreamFacts* video = Find(streams, AVMEDIA_TYPE_VIDEO);
    const TStreamFacts* audio = Find(streams, AVMEDIA_TYPE_AUDIO);
    ASSERT_TRUE(video && audio);
    EXPECT_EQ(video->Codec, c.VideoCodec);
    EXPECT_EQ(video->Width, c.Width);
    EXPECT_EQ(video->Height, c.Height);
    EXPECT_EQ(audio->Codec, c.AudioCodec);
    EXPECT_EQ(audio->SampleRate, c.SampleRate);
    EXPECT_EQ(audio->Channels, 2);
    // Disc players need the muxer to know the encoder's buffer size.
    for (const std::string& line : logLines)
      EXPECT_EQ(line.find("VBV buffer size not set"), std::string::npos);
  }
  media::FFLogger().SetOnLog(nullptr);
}

TEST_F(OptionsConversion, BuiltinPresetsReachTheEncoder) {
  struct Case {
    const char* Preset;
    int Profile;                                   // what x264 makes of the settings
  } cases[] = {{"default", FF_PROFILE_H264_HIGH},  // 8x8 transform on
               {"main", FF_PROFILE_H264_MAIN},     // 8x8 transform off, CABAC and B-frames on
               {"baseline", FF_PROFILE_H264_CONSTRAINED_BASELINE}};
  // Each built-in preset drives libx264 with AAC audio, and the profile read back from the output
  // shows the preset reached the encoder.
  for (const Case& c : cases) {
    engine::TOutputOptions output;
    output.VideoCodec = "libx264";
    output.VideoPreset = c.Preset;
    output.AudioCodec = "aac";
    // Gives file names such as "x264_main.mp4", one per preset.
    const auto streams = Convert(std::string("x264_") + c.Preset + ".mp4", output);
    const TStreamFacts* video = Find(streams, AVMEDIA_TYPE_VIDEO);
    ASSERT_TRUE(video) << c.Preset;
    EXPECT_EQ(video->Codec, "h264");
    EXPECT_EQ(video->Profile, c.Profile) << c.Preset;
  }
}

// An audio-only output asking for an encoder that is not present must still convert, with the
// stream carrying the "aac" codec instead.
TEST_F(OptionsConversion, MissingEncoderGetsItsPresentEquivalent) {
  engine::TOutputOptions output;
  output.AudioCodec = "libfaac";
  output.DisableVideo = true;
  const auto streams = Convert("libfaac.m4a", output);
  const TStreamFacts* audio = Find(streams, AVMEDIA_TYPE_AUDIO);
  ASSERT_TRUE(audio);
  EXPECT_EQ(audio->Codec, "aac");
}

}  // namespace
