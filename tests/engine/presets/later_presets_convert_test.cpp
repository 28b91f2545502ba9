// Every preset after the original 288, run through vornel-cli as a user runs it: each output opens and
// decodes to its end, and the quality levels of each encoder order the sizes.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "decoded_media.h"
#include "fixtures/media_fixtures.h"
#include "fixtures/modern_clips.h"
#include "support/cli_runner.h"
#include "support/media_libraries.h"

namespace {

// 320x240, 1 s, MPEG-4 and MP3 with a title and an artist: small enough for x265 and AV1 on two cores.
std::string SourceClip() {
  return fixtures::MakeClip({.name = "presets_source.mkv",
                             .width = 320,
                             .height = 240,
                             .seconds = 1.0,
                             .format_tags = {{"title", "片头"}, {"artist", "Vornel"}}});
}

std::string FreshFolder(const std::string& AName) {
  const std::string dir = fixtures::RunDir() + "/presets_out/" + AName;
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

testsupport::TCliResult Convert(const std::vector<std::string>& AArgs) {
  return testsupport::RunCliCommand(VORNEL_CLI, "convert", AArgs);
}

class LaterPresets : public testsupport::ConverterLibrariesTest {};

TEST_F(LaterPresets, EveryPresetWritesAFileThatDecodesToItsEnd) {
  struct Case {
    const char* key;
    const char* ext;
    const char* video;  // decoder name; "" for none
    const char* audio;
    bool tags;  // the presets that keep every stream keep the source's title and artist
  };
  const Case cases[] = {
      {"2900", ".mp4", "h264", "aac", false},  {"2901", ".mp4", "hevc", "aac", false},
      {"2902", ".mkv", "hevc", "opus", true},  {"2903", ".mp4", "av1", "aac", false},
      {"2904", ".mkv", "av1", "opus", true},   {"2905", ".webm", "av1", "opus", false},
      {"2906", ".webm", "vp9", "opus", false}, {"2907", ".mp4", "mpeg4", "mp3", true},
      {"2908", ".mkv", "mpeg4", "mp3", true},  {"3000", ".opus", "", "opus", true},
      {"3001", ".flac", "", "flac", true},     {"3002", ".m4a", "", "alac", true},
      {"3003", ".m4a", "", "aac", true},
  };
  const std::string clip = SourceClip();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    const std::string dir = FreshFolder(std::string("every_") + c.key);
    const auto run = Convert({"--preset", c.key, "--hardware", "off", "--out", dir, clip});
    ASSERT_EQ(run.status, 0) << run.output;
    const std::string output = dir + "/presets_source" + c.ext;
    ASSERT_TRUE(std::filesystem::exists(output)) << run.output;
    const presettest::TDecoded decoded = presettest::DecodeAll(output);
    ASSERT_TRUE(decoded.Opened);
    EXPECT_EQ(decoded.Error, "");
    EXPECT_NEAR(decoded.Seconds, 1.0, 0.3);
    std::map<std::string, int> kinds = decoded.Frames;
    if (*c.video) {
      EXPECT_GE(kinds[c.video], 24) << "every picture of the second";
      EXPECT_EQ(decoded.BitsPerSample, 8) << "an 8-bit source is never widened";
      kinds.erase(c.video);
    }
    EXPECT_GT(kinds[c.audio], 0);
    kinds.erase(c.audio);
    EXPECT_TRUE(kinds.empty()) << "a stream nobody asked for: " << kinds.begin()->first;
    if (c.tags) {
      EXPECT_EQ(decoded.Tags.count("title") ? decoded.Tags.at("title") : "", "片头");
      EXPECT_EQ(decoded.Tags.count("artist") ? decoded.Tags.at("artist") : "", "Vornel");
    }
  }
}

// A film with two sound tracks and subtitles: a sound file takes its first sound track and leaves the
// rest out (FLAC holds one track, Ogg and FLAC no words), where it failed before writing its header.
TEST_F(LaterPresets, SoundPresetsTakeTheFirstTrackOfAFilm) {
  struct Case {
    const char* key;
    const char* ext;
    const char* codec;
  };
  const Case cases[] = {{"3000", ".opus", "opus"},
                        {"3001", ".flac", "flac"},
                        {"3002", ".m4a", "alac"},
                        {"3003", ".m4a", "aac"}};
  const std::string film = fixtures::MultiStreamFilm();
  const std::string stem = std::filesystem::path(film).stem().string();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    const std::string dir = FreshFolder(std::string("film_") + c.key);
    const auto run = Convert({"--preset", c.key, "--out", dir, film});
    ASSERT_EQ(run.status, 0) << run.output;
    const fixtures::FileFacts facts = fixtures::ReadFileFacts(dir + "/" + stem + c.ext);
    ASSERT_EQ(facts.streams.size(), 1u) << run.output;
    EXPECT_EQ(facts.streams[0].type, "audio");
    EXPECT_EQ(facts.streams[0].codec, c.codec);
  }
}

TEST_F(LaterPresets, QualityLevelsOrderTheSizes) {
  const std::string clip = SourceClip();
  for (const char* key : {"2900", "2901", "2903", "2906"}) {
    SCOPED_TRACE(key);
    std::vector<std::uintmax_t> sizes;
    for (const char* level : {"0", "1", "2"}) {  // 高质量, 标准（推荐）, 较小文件
      const std::string dir = FreshFolder(std::string("levels_") + key + "_" + level);
      const auto run =
          Convert({"--preset", key, "--vbitrate", level, "--hardware", "off", "--out", dir, clip});
      ASSERT_EQ(run.status, 0) << run.output;
      for (const auto& entry : std::filesystem::directory_iterator(dir)) sizes.push_back(entry.file_size());
    }
    ASSERT_EQ(sizes.size(), 3u);
    EXPECT_GT(sizes[0], sizes[1]);
    EXPECT_GT(sizes[1], sizes[2]);
  }
}

TEST_F(LaterPresets, ChoicesOutsideTheListsAreUsageErrors) {
  const std::string clip = SourceClip();
  const std::string dir = FreshFolder("usage");
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--preset", "2901", "--vbitrate", "3", clip},
        std::vector<std::string>{"--preset", "3003", "--abitrate", "5", clip},
        std::vector<std::string>{"--preset", "2901", "--hardware", "on", clip}}) {
    std::vector<std::string> all = args;
    all.insert(all.begin(), {"--out", dir});
    const auto run = Convert(all);
    EXPECT_EQ(run.status, 2) << run.output;
  }
  EXPECT_TRUE(std::filesystem::is_empty(dir));
}

}  // namespace
