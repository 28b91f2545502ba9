// The catalogue as one JSON document: its shape and that it carries the tables unchanged.
#include <gtest/gtest.h>

#include "catalogue/catalogue.h"
#include "catalogue/catalogue_json.h"

namespace catalogue {
namespace {

// Builds the whole catalogue and checks its shape. It then checks that the document survives being
// dumped to text and parsed again unchanged. Finally, for each preset, it checks that the JSON
// agrees with the in-memory table row and that its fields are consistent with one another.
TEST(CatalogueJson, WholeCatalogueHasEveryCategoryAndPreset) {
  const nlohmann::ordered_json doc = CatalogueJson();
  ASSERT_EQ(doc["categories"].size(), 30u);
  ASSERT_EQ(doc["presets"].size(), 301u);
  EXPECT_EQ(doc["categories"][0],
            nlohmann::ordered_json::parse(R"({"index":0,"code":0,"caption":"经典视频","icon":40})"));
  // Round trip through text keeps the Chinese text intact.
  const nlohmann::ordered_json reread = nlohmann::ordered_json::parse(doc.dump());
  EXPECT_EQ(reread, doc);
  // Each preset's key is looked up again with FindPreset, so a key in the document that has no
  // table row fails the ASSERT and ends the test.
  for (const auto& p : doc["presets"]) {
    const TPreset* preset = FindPreset(p["key"].get<int>());
    ASSERT_NE(preset, nullptr);
    EXPECT_EQ(p["title"], preset->Title);
    // Across the full catalogue, title_ext must equal name_ext. audio_only must mirror the
    // DisableVideo default.
    EXPECT_EQ(p["title_ext"], p["name_ext"]) << p["key"];
    EXPECT_EQ(p["audio_only"], p["defaults"]["DisableVideo"]) << p["key"];
    for (const char* name :
         {"size", "video_bitrate", "frame_rate", "audio_bitrate", "sample_rate", "aspect"}) {
      const auto& choice = p["choices"][name];
      ASSERT_TRUE(choice.is_object()) << p["key"] << " " << name;
      // default is a position into entries, so it must be strictly below the entry count for every
      // one of the six choosers.
      EXPECT_LT(choice["default"].get<size_t>(), choice["entries"].size()) << p["key"] << " " << name;
    }
  }
}

// Compares preset 100's whole defaults object against a parsed literal, so any added, dropped or
// renamed field fails here. It also checks the per-preset numbers and one chooser's list, default
// position and entry.
TEST(CatalogueJson, PresetCarriesItsDefaultsAndChoices) {
  const nlohmann::ordered_json p = PresetJson(*FindPreset(100));
  const nlohmann::ordered_json expectedDefaults = nlohmann::ordered_json::parse(R"({
      "FileExt":".avi","VideoCodec":"mpeg4","VideoTag":"XVID","AudioCodec":"libmp3lame","AudioChannels":"2",
      "FrameSize":"","VideoBitrate":816000,"FrameRate":"25","AudioSampleRate":"44100","AudioBitrate":128000,
      "FrameAspectRatio":"","DisableVideo":false,"TargetType":"","NormType":""})");
  EXPECT_EQ(p["defaults"], expectedDefaults);
  EXPECT_EQ(p["key"], 100);
  EXPECT_EQ(p["code"], 0);
  EXPECT_EQ(p["index"], 0);
  EXPECT_EQ(p["icon"], 0);
  EXPECT_EQ(p["title_ext"], ".avi");
  EXPECT_EQ(p["choices"]["video_bitrate"]["list"], "VB1");
  EXPECT_EQ(p["choices"]["video_bitrate"]["default"], 3);
  EXPECT_EQ(p["choices"]["video_bitrate"]["entries"][3], "816 kbps");
  EXPECT_EQ(p["choices"]["size"]["entries"].size(), 28u);

  // A disc preset has an empty FileExt but still reports name_ext ".mpg". With no encoder
  // settings, the key is absent rather than null.
  const nlohmann::ordered_json disc = PresetJson(*FindPreset(2412));
  EXPECT_EQ(disc["defaults"]["TargetType"], "dvd");
  EXPECT_EQ(disc["defaults"]["FileExt"], "");
  EXPECT_EQ(disc["name_ext"], ".mpg");
  EXPECT_FALSE(disc.contains("encoder_settings"));

  // A preset with encoder settings carries them as an object. Its video bit rate chooser uses a
  // quality list whose entries are CRF texts rather than kbps.
  const nlohmann::ordered_json mkv = PresetJson(*FindPreset(2902));
  EXPECT_EQ(mkv["encoder_settings"], nlohmann::ordered_json::parse(R"({
      "options":["preset=medium"],"all_streams":true,"keep_high_bit_depth":true})"));
  EXPECT_EQ(mkv["choices"]["video_bitrate"]["list"], "Q265");
  EXPECT_EQ(mkv["choices"]["video_bitrate"]["entries"][1], "标准（推荐） CRF 26");
}

TEST(CatalogueJson, OneCategoryListsOnlyItsPresets) {
  // The argument is the chooser index, not the code. Index 24 has code 25, so its preset 12 has
  // key (25 + 1) * 100 + 12 = 2612.
  const nlohmann::ordered_json doc = CatalogueJson(24);  // 平板电脑, code 25
  ASSERT_EQ(doc["categories"].size(), 1u);
  EXPECT_EQ(doc["categories"][0]["code"], 25);
  ASSERT_EQ(doc["presets"].size(), 13u);
  EXPECT_EQ(doc["presets"][12]["key"], 2612);
  EXPECT_EQ(doc["presets"][12]["audio_only"], true);
  // Index 30 is one past the last category and yields two empty arrays rather than an error.
  const nlohmann::ordered_json none = CatalogueJson(30);
  EXPECT_TRUE(none["categories"].empty());
  EXPECT_TRUE(none["presets"].empty());
}

}  // namespace
}  // namespace catalogue
