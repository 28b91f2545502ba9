// "All streams" outputs: every sound and subtitle stream, the tags, the cover and attached fonts carried
// over; the container change copies the streams bit for bit, refuses before writing what a container
// cannot hold, and "+faststart" still moves the index to the front of the part file that becomes the
// output.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/engine_test_support.h"
#include "fixtures/modern_clips.h"

namespace {

namespace fs = std::filesystem;
using engine::TConversionOutcome;

// Fixture for conversions that carry every stream of an input. Each test builds its record with
// AllStreams, runs it through Convert, and then reads back the written file as stream facts.
class AllStreamsTest : public testsupport::ConverterLibrariesTest {
 protected:
  // Starts from the shared helper's record for the two codecs and turns AllStreams on. AExt is
  // copied into ExtOptions unchanged, so several encoder options are joined by newlines, as in
  // "deadline=realtime\ncpu-used=8". Giving "copy" for both codecs is how the container-change
  // tests ask for streams to be passed through.
  static engine::TOutputOptions AllStreams(const char* AVideo, const char* AAudio, const char* AExt = "") {
    engine::TOutputOptions options = enginetest::OutputOptions(AVideo, AAudio);
    options.AllStreams = true;
    options.ExtOptions = AExt;
    return options;
  }

  // Converts and returns the log (warnings and worse).
  static std::string Convert(const std::string& AInput, const std::string& AOutput,
                             engine::TOutputOptions AOptions) {
    // The capture is created before the task so that everything logged while opening and
    // converting is collected. Its text is both the detail shown on failure and the value callers
    // search for warnings.
    enginetest::LogCapture log;
    auto task = enginetest::NewTask();
    // EXPECT and not ASSERT, because ASSERT_* cannot be used in a function that returns a value. A
    // failed step is recorded, the later steps still run, and callers see the damage again in the
    // file facts.
    EXPECT_TRUE(task->AddInputFile(AInput, nullptr)) << task->LastErrMsg();
    EXPECT_TRUE(task->SetOutputFile(AOutput, &AOptions)) << task->LastErrMsg();
    // Only coFinished counts as success. Any other outcome prints the fatal message followed by
    // the whole log.
    EXPECT_EQ(task->RunConversion(), TConversionOutcome::coFinished) << task->FatalMessage() << "\n"
                                                                     << log.Text();
    return log.Text();
  }

  // Reduces each stream to "type:codec", with ":cover" added for a cover picture, in stream order.
  // For example, a FLAC song with artwork becomes {"audio:flac", "video:png:cover"}. Comparing
  // these lists checks the set of streams and their order in one assertion.
  static std::vector<std::string> Kinds(const fixtures::FileFacts& AFacts) {
    std::vector<std::string> kinds;
    for (const auto& s : AFacts.streams) kinds.push_back(s.type + ":" + s.codec + (s.cover ? ":cover" : ""));
    return kinds;
  }
};

// One re-encoding target. The output file name's extension picks the container, and the entry also
// gives the two encoders, the extra encoder options and the stream kinds expected in order.
struct ReencodeCase {
  const char* file;
  const char* vcodec;
  const char* acodec;
  const char* ext;
  std::vector<std::string> kinds;
};

TEST_F(AllStreamsTest, ReencodingCarriesEverySoundAndSubtitleStreamAndTheTags) {
  const std::vector<ReencodeCase> cases = {
      {"out.mp4",
       "libx264",
       "aac",
       "preset=ultrafast",
       {"video:h264", "audio:aac", "audio:aac", "subtitle:mov_text"}},
      {"out.mkv",
       "libx264",
       "libopus",
       "preset=ultrafast",
       {"video:h264", "audio:opus", "audio:opus", "subtitle:subrip"}},
      {"out.webm",
       "libvpx",
       "libopus",
       "deadline=realtime\ncpu-used=8",
       {"video:vp8", "audio:opus", "audio:opus", "subtitle:webvtt"}},
  };
  // Each case writes into its own fresh folder named after the file, so a leftover from one case
  // is never read back by another.
  for (const ReencodeCase& c : cases) {
    const std::string output = fixtures::FreshOutputDir(std::string("all_") + c.file) + "/" + c.file;
    Convert(fixtures::MultiStreamFilm(), output, AllStreams(c.vcodec, c.acodec, c.ext));
    fixtures::FileFacts facts = fixtures::ReadFileFacts(output);
    EXPECT_EQ(Kinds(facts), c.kinds) << c.file;
    // The source's container-level tags must survive re-encoding into MP4, Matroska and WebM
    // alike.
    EXPECT_EQ(facts.tags["title"], "Film") << c.file;
    EXPECT_EQ(facts.tags["artist"], "Vornel") << c.file;
    // The per-stream checks index streams 1 to 3, so they run only when there are exactly four.
    // Otherwise the Kinds comparison has already failed, and indexing could run past the end.
    if (facts.streams.size() == 4) {
      // The two sound streams keep their languages in input order: English first, German second.
      EXPECT_EQ(facts.streams[1].language, "eng") << c.file;
      EXPECT_EQ(facts.streams[2].language, "deu") << c.file;
      EXPECT_EQ(facts.streams[3].text_packets, 2) << c.file;  // both subtitle lines
    }
  }
}

// With both codecs set to "copy" and a Matroska output, no stream is re-encoded.
TEST_F(AllStreamsTest, ContainerChangeToMkvCopiesEveryStreamBitForBit) {
  const std::string output = fixtures::FreshOutputDir("copy_mkv") + "/film.mkv";
  Convert(fixtures::MultiStreamFilm(), output, AllStreams("copy", "copy"));
  const fixtures::FileFacts in = fixtures::ReadFileFacts(fixtures::MultiStreamFilm());
  fixtures::FileFacts out = fixtures::ReadFileFacts(output);
  // ASSERT, because the loop below indexes the output by the input's stream count. That is only in
  // bounds when the two lists have the same length.
  ASSERT_EQ(Kinds(out), Kinds(in));
  for (size_t i = 0; i < in.streams.size(); ++i) {
    // Equal packet counts and equal hashes of the packet data make up the bit-for-bit check. A
    // re-encode could keep the count but would change the hash.
    EXPECT_EQ(out.streams[i].packets, in.streams[i].packets) << "stream " << i;
    EXPECT_EQ(out.streams[i].packet_hash, in.streams[i].packet_hash) << "stream " << i;
  }
  EXPECT_EQ(out.tags["title"], "Film");
}

TEST_F(AllStreamsTest, ContainerChangeToMp4ConvertsOnlyWhatMp4CannotHoldAndPutsTheIndexFirst) {
  const std::string dir = fixtures::FreshOutputDir("copy_mp4");
  const std::string output = dir + "/film.mp4";
  const std::string log =
      Convert(fixtures::MultiStreamFilm(), output, AllStreams("copy", "copy", "movflags=+faststart"));
  const fixtures::FileFacts in = fixtures::ReadFileFacts(fixtures::MultiStreamFilm());
  const fixtures::FileFacts out = fixtures::ReadFileFacts(output);
  // The third stream, Vorbis in the input, must come out as AAC, and the subtitles as mov_text.
  // Only that sound stream is converted.
  ASSERT_EQ(Kinds(out),
            (std::vector<std::string>{"video:h264", "audio:aac", "audio:aac", "subtitle:mov_text"}));
  EXPECT_EQ(out.streams[0].packet_hash, in.streams[0].packet_hash);  // the picture, untouched
  EXPECT_EQ(out.streams[1].packet_hash, in.streams[1].packet_hash);  // AAC, untouched
  // The whole warning sentence is matched, including the input stream index and codec. Any change
  // to its wording breaks this test.
  EXPECT_NE(log.find("Stream #0:2 (vorbis audio) cannot be stored in MP4 as it is: converted to AAC"),
            std::string::npos)
      << log;
  // The order of the top-level boxes shows where the index landed. With +faststart, "moov" must
  // come before "mdat".
  const std::vector<std::string> boxes = fixtures::Mp4TopBoxes(output);
  const auto moov = std::find(boxes.begin(), boxes.end(), "moov");
  const auto mdat = std::find(boxes.begin(), boxes.end(), "mdat");
  ASSERT_NE(moov, boxes.end());
  ASSERT_NE(mdat, boxes.end());
  EXPECT_LT(moov - boxes.begin(), mdat - boxes.begin()) << "the index is not before the media data";
  // Only film.mp4 may remain in the folder, so no part or temporary file written along the way is
  // left beside it.
  for (const auto& entry : fs::directory_iterator(dir))
    EXPECT_EQ(entry.path().filename().string(), "film.mp4") << "left behind: " << entry.path();
}

// The refusal comes from SetOutputFile, before any conversion runs. H.264 cannot be copied into
// WebM, so the output is rejected outright.
TEST_F(AllStreamsTest, ContainerChangeRefusesAStreamTheContainerCannotHoldBeforeWritingAnything) {
  const std::string dir = fixtures::FreshOutputDir("copy_webm");
  auto task = enginetest::NewTask();
  ASSERT_TRUE(task->AddInputFile(fixtures::MultiStreamFilm(), nullptr)) << task->LastErrMsg();
  engine::TOutputOptions options = AllStreams("copy", "copy");
  EXPECT_FALSE(task->SetOutputFile(dir + "/film.webm", &options));
  EXPECT_NE(task->LastErrMsg().find("Stream #0:0 (h264 video) cannot be stored in 'webm'"), std::string::npos)
      << task->LastErrMsg();
  // The task is destroyed before the folder is inspected, so anything it created or held is
  // released. The folder must then be empty.
  task.reset();
  EXPECT_TRUE(fs::is_empty(dir));
}

struct FontsCase {
  const char* file;
  const char* vcodec;
  const char* acodec;
  const char* ext;
  bool fonts;  // the container keeps attached files
};

// Matroska keeps both fonts with the same file name, codec and bytes, whether the streams are
// copied or re-encoded. MP4 and WebM drop the fonts, and the log must say so.
TEST_F(AllStreamsTest, AttachedFontsGoWhereTheContainerKeepsThemAndAreSaidLeftOutElsewhere) {
  const std::vector<FontsCase> cases = {
      {"copy.mkv", "copy", "copy", "", true},
      {"reencoded.mkv", "libx264", "libopus", "preset=ultrafast", true},
      {"copy.mp4", "copy", "copy", "", false},
      {"reencoded.webm", "libvpx", "libopus", "deadline=realtime\ncpu-used=8", false},
  };
  // The input's fonts are collected once, in stream order, so each output's fonts can be compared
  // with them position by position.
  const fixtures::FileFacts in = fixtures::ReadFileFacts(fixtures::FilmWithFonts());
  std::vector<fixtures::StreamFacts> inFonts;
  for (const auto& s : in.streams)
    if (s.type == "attachment") inFonts.push_back(s);
  // The loop below compares positions 0 and 1, so the fixture must carry exactly two fonts.
  ASSERT_EQ(inFonts.size(), 2u);
  for (const FontsCase& c : cases) {
    const std::string output = fixtures::FreshOutputDir(std::string("fonts_") + c.file) + "/" + c.file;
    const std::string log = Convert(fixtures::FilmWithFonts(), output, AllStreams(c.vcodec, c.acodec, c.ext));
    const fixtures::FileFacts out = fixtures::ReadFileFacts(output);
    std::vector<fixtures::StreamFacts> outFonts;
    for (const auto& s : out.streams)
      if (s.type == "attachment") outFonts.push_back(s);
    // Non-font streams are counted as the total minus the attachments, so this check holds whether
    // the fonts were kept or dropped.
    EXPECT_EQ(out.streams.size() - outFonts.size(), 4u) << c.file;  // picture, two sounds, subtitles
    if (!c.fonts) {
      EXPECT_TRUE(outFonts.empty()) << c.file;
      // The message is matched by the attachment's codec, not its index, so a note for either
      // dropped font satisfies it.
      EXPECT_NE(log.find("(ttf attachment) is not carried"), std::string::npos) << c.file << "\n" << log;
      continue;
    }
    ASSERT_EQ(outFonts.size(), 2u) << c.file;
    for (size_t i = 0; i < 2; ++i) {
      EXPECT_EQ(outFonts[i].filename, inFonts[i].filename) << c.file;
      EXPECT_EQ(outFonts[i].codec, inFonts[i].codec) << c.file;
      EXPECT_EQ(outFonts[i].packet_hash, inFonts[i].packet_hash) << c.file << ": the font's bytes";
    }
  }
}

// The format field is the demuxer name the probe reports. For that reason the MP4-family files
// read back as "mov,mp4,m4a,3gp,3g2,mj2".
struct SongCase {
  const char* file;
  const char* acodec;
  const char* format;
  const char* codec;
  bool cover;
};

TEST_F(AllStreamsTest, AudioOutputsKeepTheTagsAndTheCoverWhereTheContainerHoldsOne) {
  const std::vector<SongCase> cases = {
      {"song.flac", "flac", "flac", "flac", true},
      {"song.m4a", "alac", "mov,mp4,m4a,3gp,3g2,mj2", "alac", true},
      {"song_aac.m4a", "aac", "mov,mp4,m4a,3gp,3g2,mj2", "aac", true},
      {"song.opus", "libopus", "ogg", "opus", false},
      {"song.mka", "libopus", "matroska,webm", "opus", true},  // an attached file, read back as the cover
  };
  for (const SongCase& c : cases) {
    const std::string output = fixtures::FreshOutputDir(std::string("song_") + c.file) + "/" + c.file;
    // The video codec is empty and video is disabled, so the only picture an output can hold is a
    // carried cover, which Kinds marks ":cover".
    engine::TOutputOptions options = AllStreams("", c.acodec);
    options.DisableVideo = true;
    Convert(fixtures::TaggedSong(), output, options);
    fixtures::FileFacts facts = fixtures::ReadFileFacts(output);
    EXPECT_EQ(facts.format, c.format) << c.file;
    EXPECT_EQ(facts.tags["title"], "Song") << c.file;
    EXPECT_EQ(facts.tags["artist"], "Vornel") << c.file;
    EXPECT_EQ(facts.tags["album"], "Tests") << c.file;
    // Only the first character is compared, so a track tag stored as "7" or as "7/12" both pass.
    EXPECT_EQ(facts.tags["track"].substr(0, 1), "7") << c.file;
    std::vector<std::string> expected = {std::string("audio:") + c.codec};
    // Ogg Opus is the one case without a cover, so its expected list is the sound stream alone.
    if (c.cover) expected.push_back("video:png:cover");
    EXPECT_EQ(Kinds(facts), expected) << c.file;
  }
}

}  // namespace
