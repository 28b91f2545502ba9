// Presets and the generic option setter through the libraries' real option tables: every built-in libx264
// preset reaches a real libx264 encoder and opens it, private options land in the encoder, refusals are
// reported with their messages.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <stdexcept>

#include "engine/ffmpeg/options/codec_equivalents.h"
#include "engine/ffmpeg/options/x264_presets.h"
#include "media/av_handles.h"
#include "media/codec.h"
#include "media/ffmpeg_loader.h"
#include "options_fixture.h"

namespace testoptions {
namespace {

using media::TLogLevel;

using media::CodecContextPtr;

// Owns one AVDictionary for a test and frees it when it leaves scope. Options that a context or an
// open did not take stay in it, so tests can count them.
struct TDict {
  AVDictionary* D = nullptr;
  ~TDict() { av::av_dict_free(&D); }
};

// Reads a private option of the codec through its priv_data as text, e.g. booleans as "true" or
// "false". Returns "(none)" when the lookup fails. The library's string is copied before it is
// freed.
std::string PrivateOption(const AVCodecContext* ACtx, const char* AName) {
  uint8_t* value = nullptr;
  if (av::av_opt_get(ACtx->priv_data, AName, 0, &value) < 0) return "(none)";
  std::string text = reinterpret_cast<char*>(value);
  av::av_free(value);
  return text;
}

class Presets : public OptionsTest {
 protected:
  // A small libx264 encoder context with the recorded video options, as a new output stream gets them.
  void MakeX264(CodecContextPtr& ACtx, TDict& ARest) {
    const AVCodec* codec = av::avcodec_find_encoder_by_name("libx264");
    ASSERT_NE(codec, nullptr);
    ACtx.reset(av::avcodec_alloc_context3(codec));
    // The recorded options go in first. Size, pixel format and time base are assigned after them,
    // so no preset value can replace what a real open needs.
    O.ApplyCodecOptions(ACtx.get(), AVMEDIA_TYPE_VIDEO, AV_OPT_FLAG_ENCODING_PARAM, &ARest.D);
    ACtx->width = 64;
    ACtx->height = 48;
    ACtx->pix_fmt = AV_PIX_FMT_YUV420P;
    ACtx->time_base = {1, 25};
  }
  int Open(CodecContextPtr& ACtx, TDict& ARest) {
    // Uses the codec the context was allocated with, and hands over the leftover dictionary.
    return media::OpenCodec(ACtx.get(), ACtx->codec, &ARest.D, nullptr);
  }
};

// For each built-in preset: fresh state, libx264 selected, preset applied, encoder opened. The
// open must succeed and leave no option unused. Nothing may log an error, and the engine itself
// may not warn, which it does for a setting without a present equivalent.
TEST_F(Presets, EveryBuiltinPresetAppliesAndOpensLibx264) {
  // The count pins the table, so a row added or lost fails here first.
  ASSERT_EQ(engine::BuiltinPresets().size(), 36u);
  for (const engine::TOptionsPreset& preset : engine::BuiltinPresets()) {
    SCOPED_TRACE(preset.Name);
    // Reset per preset, because presets applied one after another accumulate, as the baseline part
    // of the next test relies on.
    O.ResetOptions();
    Log.clear();
    O.ParseOption("vcodec", "libx264");
    ASSERT_NO_THROW(O.ParseOption("vpre", preset.Name));
    CodecContextPtr ctx;
    TDict rest;
    MakeX264(ctx, rest);
    EXPECT_GE(Open(ctx, rest), 0);
    EXPECT_EQ(av::av_dict_count(rest.D), 0) << "options the encoder did not take";
    for (const TLogLine& line : Log) {
      EXPECT_NE(line.Level, TLogLevel::llError) << line.Text;
      // The libraries log under the logger as sender, so only the engine's own warnings fail the
      // test.
      if (line.Sender == &O) {
        EXPECT_NE(line.Level, TLogLevel::llWarning) << "a setting without present equivalent: " << line.Text;
      }
    }
  }
}

TEST_F(Presets, DefaultPresetMeansWhatItMeant) {
  O.ParseOption("vcodec", "libx264");
  O.ParseOption("vpre", "default");  // found as libx264-default
  CodecContextPtr ctx;
  TDict rest;
  MakeX264(ctx, rest);
  // Expected values are written as av_opt_get prints them: "true" for booleans, digits for
  // integers.
  struct Expect {
    const char* Name;
    const char* Value;
  } expected[] = {{"mixed-refs", "true"}, {"weightb", "true"},
                  {"8x8dct", "true"},     {"fast-pskip", "true"},
                  {"direct-pred", "1"},   {"me_method", "1"},
                  {"coder", "1"},         {"b_strategy", "1"},
                  {"sc_threshold", "40"}, {"partitions", "i8x8,i4x4,p8x8,b8x8"},
                  {"wpredp", "2"}};
  for (const Expect& e : expected) EXPECT_EQ(PrivateOption(ctx.get(), e.Name), e.Value) << e.Name;
  EXPECT_EQ(ctx->me_subpel_quality, 7);
  EXPECT_EQ(ctx->refs, 3);
  EXPECT_EQ(ctx->max_b_frames, 3);
  EXPECT_EQ(ctx->gop_size, 250);
  // me_cmp is a bit set. Only the chroma bit is checked, not the whole value.
  EXPECT_EQ(ctx->me_cmp & FF_CMP_CHROMA, FF_CMP_CHROMA);
  EXPECT_TRUE(ctx->flags & AV_CODEC_FLAG_LOOP_FILTER);
  EXPECT_FLOAT_EQ(ctx->i_quant_factor, 0.71f);

  // The later baseline preset switches weighted B prediction and the 8x8 transform off again.
  O.ParseOption("vpre", "baseline");
  // A fresh context reads the accumulated state, so baseline's values replace default's where both
  // presets set them, while default's other settings remain.
  CodecContextPtr base;
  TDict baseRest;
  MakeX264(base, baseRest);
  EXPECT_EQ(PrivateOption(base.get(), "weightb"), "false");
  EXPECT_EQ(PrivateOption(base.get(), "8x8dct"), "false");
  EXPECT_EQ(PrivateOption(base.get(), "coder"), "0");
  EXPECT_EQ(base->max_b_frames, 0);
}

// Each option reaches only the context of its media type. "ab" and "abt" become the audio
// context's "b" and "bt"; "b" and "g" go to the video context.
TEST_F(Presets, OptionsOfOneMediaTypeStayWithIt) {
  O.ParseOption("b", "500000");
  O.ParseOption("ab", "96000");
  O.ParseOption("abt", "5000");  // "bt" of the audio context
  O.ParseOption("g", "12");
  const CodecContextPtr audio(av::avcodec_alloc_context3(av::avcodec_find_encoder_by_name("mp2")));
  const CodecContextPtr video(av::avcodec_alloc_context3(av::avcodec_find_encoder_by_name("mpeg4")));
  O.ApplyCodecOptions(audio.get(), AVMEDIA_TYPE_AUDIO, AV_OPT_FLAG_ENCODING_PARAM, nullptr);
  O.ApplyCodecOptions(video.get(), AVMEDIA_TYPE_VIDEO, AV_OPT_FLAG_ENCODING_PARAM, nullptr);
  EXPECT_EQ(audio->bit_rate, 96000);
  EXPECT_EQ(audio->bit_rate_tolerance, 5000);
  EXPECT_EQ(video->bit_rate, 500000);
  EXPECT_EQ(video->gop_size, 12);
}

TEST_F(Presets, PrivateOptionsWithoutTheEncoderGoToTheOpenOptions) {
  O.ParseOption("vcodec", "libx264");
  O.ParseOption("crf", "23");
  // A context without a codec has no libx264 private options, so "crf" cannot land in it.
  const CodecContextPtr plain(av::avcodec_alloc_context3(nullptr));
  TDict rest;
  O.ApplyCodecOptions(plain.get(), AVMEDIA_TYPE_VIDEO, AV_OPT_FLAG_ENCODING_PARAM, &rest.D);
  const AVDictionaryEntry* crf = av::av_dict_get(rest.D, "crf", nullptr, 0);
  ASSERT_NE(crf, nullptr);
  // The value keeps its text form for the later encoder open.
  EXPECT_STREQ(crf->value, "23");
}

// Muxer private options go to priv_data of an output context of the chosen format, and generic
// ones like packetsize to the context itself. Nothing is left over.
TEST_F(Presets, MuxerPrivateOptionsReachTheOutputContext) {
  O.ParseOption("f", "vcd");
  O.ParseOption("muxrate", "1411200");
  O.ParseOption("packetsize", "2324");
  O.ParseOption("muxpreload", "0.44");
  AVFormatContext* raw = nullptr;
  ASSERT_GE(av::avformat_alloc_output_context2(&raw, nullptr, "vcd", nullptr), 0);
  const media::FormatContextPtr ctx(raw);
  TDict rest;
  O.ApplyFormatOptions(ctx.get(), AV_OPT_FLAG_ENCODING_PARAM, &rest.D);
  int64_t muxrate = 0, preload = 0;
  av::av_opt_get_int(ctx->priv_data, "muxrate", 0, &muxrate);
  av::av_opt_get_int(ctx->priv_data, "preload", 0, &preload);
  EXPECT_EQ(muxrate, 1411200);
  // "0.44" seconds is stored in microseconds: 0.44 × 1000000 = 440000.
  EXPECT_EQ(preload, 440000);
  EXPECT_EQ(ctx->packet_size, 2324u);
  // Expected although no muxdelay option was parsed in this test.
  EXPECT_EQ(ctx->max_delay, 700000);
  EXPECT_EQ(av::av_dict_count(rest.D), 0);
}

// A bad preset line throws a message with the file path, a verdict and the quoted line. An empty
// name or empty value is "Invalid syntax". An unknown key or an unparsable value is "Invalid
// option or argument" and shows how the line was split.
TEST_F(Presets, RefusedPresetLinesCarryTheirMessages) {
  const std::string file = ::testing::TempDir() + "engine_options_bad.ffpreset";
  struct Case {
    const char* Text;
    std::string Message;
  } cases[] = {
      {"subq=7\n=3\n", file + ": Invalid syntax: \"=3\""},
      {"subq=\n", file + ": Invalid syntax: \"subq=\""},
      {"no_such_key=1\n",
       file + ": Invalid option or argument: \"no_such_key=1\", parsed as \"no_such_key\" = \"1\""},
      {"g=many\n", file + ": Invalid option or argument: \"g=many\", parsed as \"g\" = \"many\""},
  };
  for (const Case& c : cases) {
    // The temporary stream is destroyed at the end of the statement, so the file is flushed and
    // closed before ParseOption reads it.
    std::ofstream(file, std::ios::trunc) << c.Text;
    try {
      // The first case's valid "subq=7" line does not stop the check of the line after it.
      O.ParseOption("fpre", file);
      ADD_FAILURE() << c.Text;
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(e.what(), c.Message);
    }
  }
  std::remove(file.c_str());
}

TEST_F(Presets, FilePresetsSetCodecsAndOptions) {
  const std::string file = ::testing::TempDir() + "engine_options_good.ffpreset";
  // Blank lines, surrounding blanks and CRLF breaks are ignored, and "VCODEC" matches in any case.
  // "g = 30" shows that blanks around the "=" are dropped in a preset file.
  std::ofstream(file, std::ios::trunc) << "  \r\nVCODEC=mpeg4\r\n g = 30 \r\nacodec=copy\r\n\r\n";
  O.ParseOption("vpre", file);
  std::remove(file.c_str());
  EXPECT_EQ(O.S().Fvideo_codec_name, "mpeg4");
  // "acodec=copy" sets the stream-copy flag rather than a codec name.
  EXPECT_EQ(O.S().Faudio_stream_copy, 1);
  EXPECT_EQ(CodecInt(AVMEDIA_TYPE_VIDEO, "g"), 30);
}

TEST_F(Presets, BuiltinLookupIgnoresCaseAndNeedsTheRightEncoder) {
  EXPECT_NO_THROW(O.ParseOption("vpre", "LIBX264-MAIN"));
  // Only the video encoder qualifies a short name like "hq". A full name such as "LIBX264-MAIN" is
  // found with no encoder chosen at all.
  O.ParseOption("acodec", "libx264");  // the audio encoder does not qualify a video preset
  EXPECT_THROW(O.ParseOption("vpre", "hq"), std::runtime_error);
  O.ParseOption("vcodec", "libx264");
  EXPECT_NO_THROW(O.ParseOption("vpre", "hq"));
  EXPECT_NO_THROW(O.ParseOption("vpre", ""));  // an unset preset changes nothing
}

TEST_F(Presets, DebugOptionsRaiseTheLogLevel) {
  media::FFLogger().SetLogLevel(TLogLevel::llInfo);
  // Setting a debug option lifts the logger from info to debug level.
  O.ParseOption("debug", "mb_type");
  EXPECT_EQ(media::FFLogger().LogLevel(), TLogLevel::llDebug);
}

// No fixture here, so the libraries are loaded directly. Each row's old encoder must be missing
// from them and its present one available.
TEST(CodecEquivalents, EveryRowNamesAMissingEncoderAndAPresentOne) {
  ASSERT_TRUE(testsupport::LoadLibraries(media::kConverterLibraries));
  for (const engine::TCodecEquivalent& row : engine::CodecEquivalents()) {
    EXPECT_EQ(av::avcodec_find_encoder_by_name(row.OldName), nullptr) << row.OldName;
    EXPECT_NE(av::avcodec_find_encoder_by_name(row.PresentName), nullptr) << row.PresentName;
  }
}

// A substitution warns once per name per task. libfaac twice gives one warning, msmpeg4v1 one
// more, and libmp3lame exists, so it is kept without a warning: two in all. ResetOptions starts a
// new task, so libfaac warns again.
TEST_F(Presets, SubstitutedEncodersAreReportedOncePerTask) {
  EXPECT_EQ(O.PresentEncoderName("libfaac"), "aac");
  EXPECT_EQ(O.PresentEncoderName("libfaac"), "aac");
  EXPECT_EQ(O.PresentEncoderName("msmpeg4v1"), "msmpeg4v2");
  EXPECT_EQ(O.PresentEncoderName("libmp3lame"), "libmp3lame");
  int warnings = 0;
  for (const TLogLine& line : Log) warnings += line.Level == TLogLevel::llWarning;
  EXPECT_EQ(warnings, 2);
  O.ResetOptions();
  O.PresentEncoderName("libfaac");
  EXPECT_TRUE(Logged(TLogLevel::llWarning, "\"libfaac\""));
}

}  // namespace
}  // namespace testoptions
