/*
 * Tests the helpers that turn probe results into text: byte sizes, durations, frame intervals,
 * error codes, rates, metadata blocks, tag keys and codec names. The formatting tests need no
 * library. ProbeTagTest loads the probe set because its dictionaries and codec objects come from
 * the bound libraries.
 */
#include "media/probe_text.h"

#include <gtest/gtest.h>

#include "media/av.h"
#include "media/av_error.h"
#include "media/av_handles.h"
#include "media/probe_info_text.h"
#include "media/tag_keys.h"
#include "support/media_libraries.h"

namespace {

// A larger unit is used only above exactly 1024 of the smaller one, so 1024 stays "1024 Byte" and
// 1025 becomes "1.00 KB". A negative size stays in bytes, and 64-bit sizes reach GB.
TEST(ProbeTextTest, SizeToText) {
  const struct {
    int64_t size;
    const char* text;
  } cases[] = {
      {0, "0 Byte"},           {1024, "1024 Byte"},  {1025, "1.00 KB"},
      {1048576, "1024.00 KB"}, {1048577, "1.00 MB"}, {1073741824, "1024.00 MB"},
      {1073741825, "1.00 GB"}, {-1, "-1 Byte"},      {5368709120LL, "5.00 GB"},  // beyond 32 bits
  };
  for (const auto& c : cases) EXPECT_EQ(media::SizeToText(c.size), c.text) << c.size;
}

// Microseconds are truncated to milliseconds, so 3723004000 is 1 h 2 min 3 s 4 ms, and 999 us
// shows as zero. Hours grow past two digits rather than wrapping. SecondsText keeps all six
// decimal places.
TEST(ProbeTextTest, DurationAndSecondsText) {
  const struct {
    int64_t us;
    const char* duration;
    const char* seconds;
  } cases[] = {
      {3723004000LL, "01:02:03.004", "3723.004000"},
      {360000000000LL, "100:00:00.000", "360000.000000"},
      {999, "00:00:00.000", "0.000999"},
      {0, "00:00:00.000", "0.000000"},
      {-23000, "-00:00:00.023", "-0.023000"},  // a negative start keeps one sign in front
  };
  for (const auto& c : cases) {
    EXPECT_EQ(media::DurationToText(c.us), c.duration) << c.us;
    EXPECT_EQ(media::SecondsText(c.us), c.seconds) << c.us;
  }
  EXPECT_EQ(media::DurationToText(AV_NOPTS_VALUE), "N/A");
}

// A rate with a zero numerator or denominator falls back to 40000 us. Otherwise the result is
// den/num seconds in microseconds, truncated, so 30000/1001 gives 33366.
TEST(ProbeTextTest, FrameIntervalUS) {
  const struct {
    AVRational rate;
    int64_t us;
  } cases[] = {{{0, 0}, 40000},        {{25, 0}, 40000}, {{0, 1}, 40000},
               {{30000, 1001}, 33366}, {{25, 1}, 40000}, {{50, 1}, 20000}};
  for (const auto& c : cases)
    EXPECT_EQ(media::FrameIntervalUS(c.rate), c.us) << c.rate.num << "/" << c.rate.den;
}

// The result always starts with the file name and ": ". Some codes share a text with an older
// equivalent, e.g. AVERROR(EINVAL) reads as invalid data and AVERROR(EPIPE) as end of file.
TEST(ProbeTextTest, AVErrorTextGivesTheSameTextForPresentAndOlderCodesAndTheSystemsTextForOthers) {
  const struct {
    int code;
    const char* text;
  } cases[] = {
      {AVERROR(ENOENT), "No such file or directory"},
      {AVERROR_INVALIDDATA, "Invalid data found when processing input"},
      {AVERROR(EINVAL), "Invalid data found when processing input"},
      {AVERROR_EOF, "End of file"},
      {AVERROR(EPIPE), "End of file"},
      {AVERROR(EIO), "I/O error"},
      {AVERROR(ENOMEM), "Not enough memory"},
      {AVERROR(EDOM), "Number syntax expected in filename"},
      {AVERROR_DEMUXER_NOT_FOUND, "Unknown format"},
      {AVERROR(EILSEQ), "Unknown format"},
      {AVERROR_PROTOCOL_NOT_FOUND, "Unsupported network protocol"},
      {AVERROR_PATCHWELCOME, "Not yet implemented in FFmpeg"},
      // Codes without a classic text read as the system describes them, never as a bare number.
      {AVERROR(EACCES), "Permission denied"},
      {AVERROR(EISDIR), "Is a directory"},
      {-1, "Operation not permitted"},
      {media::kErrorInputIsFifo, "not a regular file but a FIFO (named pipe)"},
      {-0x12345678, "Error number -305419896 occurred"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(media::AVErrorText("a b.avi", c.code), std::string("a b.avi: ") + c.text);
}

// Fractional values get two decimals, so 12.5 becomes 12.50 and 23.976 becomes 23.98. Whole values
// print with no decimals. 1000 and 90000 are shown with k, while 1200 is not.
TEST(ProbeTextTest, RateText) {
  const struct {
    double value;
    const char* unit;
    const char* text;
  } cases[] = {
      {25.0, "fps", ", 25 fps"},      {30000.0 / 1001, "fps", ", 29.97 fps"}, {90000.0, "tbn", ", 90k tbn"},
      {1000.0, "tbn", ", 1k tbn"},    {1200.0, "tbn", ", 1200 tbn"},          {12.5, "tbr", ", 12.50 tbr"},
      {23.976, "fps", ", 23.98 fps"},
  };
  for (const auto& c : cases) EXPECT_EQ(media::RateText(c.value, c.unit), c.text) << c.value;
}

using Dict = media::DictPtr;

// AV_DICT_MATCH_CASE keeps "Title" and "title" as separate entries instead of the second one
// replacing the first.
Dict makeTags(std::initializer_list<std::pair<const char*, const char*>> tags) {
  AVDictionary* d = nullptr;
  for (const auto& [key, value] : tags) av::av_dict_set(&d, key, value, AV_DICT_MATCH_CASE);
  return Dict(d);
}

class ProbeTagTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(testsupport::LoadLibraries(media::kProbeLibraries)); }
};

// Lookup is case-sensitive and matches whole keys only, so "tit" finds nothing. A null dictionary
// gives the default.
TEST_F(ProbeTagTest, MetadataValueMatchesTheKeyExactly) {
  const Dict tags = makeTags({{"Title", "upper"}, {"title", "lower"}, {"titles", "longer"}});
  EXPECT_EQ(media::MetadataValue(tags.get(), "title", "-"), "lower");
  EXPECT_EQ(media::MetadataValue(tags.get(), "Title", "-"), "upper");
  EXPECT_EQ(media::MetadataValue(tags.get(), "tit", "-"), "-");
  EXPECT_EQ(media::MetadataValue(nullptr, "title", "none"), "none");
}

// Keys are shown through DisplayTagKey and padded to 16 characters, while longer keys are followed
// by ": " with no padding. language is left out, and a block with nothing left is empty, heading
// included. Entries are indented two spaces more than the heading.
TEST_F(ProbeTagTest, TagBlock) {
  const struct {
    Dict tags;
    const char* indent;
    const char* text;
  } cases[] = {
      {makeTags({}), "", ""},
      {makeTags({{"language", "chi"}}), "  ", ""},  // shown in the stream line instead
      {makeTags({{"TIT2", "Song"}, {"language", "eng"}, {"TPE1", "Singer"}}), "",
       "Metadata:\n  title           : Song\n  artist          : Singer\n"},
      {makeTags({{"encoder", "x"}}), "  ", "  Metadata:\n    encoder         : x\n"},
      {makeTags({{"a_key_longer_than_16", "v"}}), "", "Metadata:\n  a_key_longer_than_16: v\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(media::TagBlock(c.tags.get(), c.indent), c.text);
}

// Both the four-letter and the three-letter frame names map to readable keys. The match is
// case-sensitive, so "tit2" stays as it is, and an already plain key is returned unchanged.
TEST(TagKeyTest, DisplayKeys) {
  const struct {
    const char* key;
    const char* shown;
  } cases[] = {{"TIT2", "title"},      {"TT2", "title"}, {"TPE1", "artist"}, {"TYER", "year"},
               {"TSOP", "authorsort"}, {"TCO", "genre"}, {"title", "title"}, {"tit2", "tit2"}};
  for (const auto& c : cases) EXPECT_EQ(media::DisplayTagKey(c.key), c.shown);
}

// Each case is checked through both overloads, once with the parameters and once with a codec
// context copied from them, and the two must agree. With no codec id, the tag is shown as letters
// and hex for XVID but as hex alone for 0x0001.
TEST_F(ProbeTagTest, CodecDisplayName) {
  const struct {
    AVCodecID id;
    unsigned tag;
    bool encoder;
    const char* name;
  } cases[] = {
      {AV_CODEC_ID_MPEG4, 0, false, "mpeg4(MPEG-4 part 2)"},
      {AV_CODEC_ID_MPEG2TS, 0, false, "mpeg2ts"},
      {AV_CODEC_ID_VP6, 0, true, "vp6"},  // no encoder: the codec's own name
      {AV_CODEC_ID_NONE, MKTAG('X', 'V', 'I', 'D'), false, "XVID / 0x44495658"},
      {AV_CODEC_ID_NONE, 0x0001, false, "0x0001"},
  };
  for (const auto& c : cases) {
    AVCodecParameters* par = av::avcodec_parameters_alloc();
    par->codec_id = c.id;
    par->codec_tag = c.tag;
    EXPECT_EQ(media::CodecDisplayName(par, c.encoder), c.name);
    const media::CodecContextPtr ctx(av::avcodec_alloc_context3(nullptr));
    ASSERT_GE(av::avcodec_parameters_to_context(ctx.get(), par), 0);
    EXPECT_EQ(media::CodecDisplayName(ctx.get(), c.encoder), c.name);
    // The parameters are not held in a handle, so they are freed by hand in each round.
    av::avcodec_parameters_free(&par);
  }
}

}  // namespace
