// The presets after the original 288 (高效视频, 高品质音频): the rules their data must keep.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "catalogue/catalogue.h"

namespace catalogue {
namespace {

constexpr int kFirstLaterKey = 2900;

bool hasOption(const TEncoderSettings& s, const std::string& option) {
  return std::find(s.Options.begin(), s.Options.end(), option) != s.Options.end();
}

TEST(LaterPresets, EveryLaterPresetAndNoOriginalOneHasEncoderSettings) {
  int later = 0;
  for (const TPreset& p : Presets()) {
    EXPECT_EQ(FindEncoderSettings(p.Key) != nullptr, p.Key >= kFirstLaterKey) << p.Key;
    later += p.Key >= kFirstLaterKey;
  }
  EXPECT_EQ(later, 13);
  EXPECT_EQ(FindEncoderSettings(2909), nullptr);
}

TEST(LaterPresets, ConstantQualityPresetsOfferThreeLevelsOfTheirEncodersScale) {
  const std::map<std::string, std::string> listOfEncoder = {
      {"libx264", "Q264"}, {"libx265", "Q265"}, {"libsvtav1", "QAV1"}, {"libvpx-vp9", "QVP9"}};
  int constantQuality = 0;
  for (const TPreset& p : Presets()) {
    const TPresetDefaults& d = *FindDefaults(p.Key);
    const TChoice& rate = (*FindChoices(p.Key))[TChooser::VideoBitrate];
    const bool qualityList = rate.List->Id[0] == 'Q';
    const auto encoder = listOfEncoder.find(d.VideoCodec);
    // The original presets keep their bit rates, libx264 ones included.
    if (p.Key < kFirstLaterKey || encoder == listOfEncoder.end()) {
      EXPECT_FALSE(qualityList) << p.Key;
      continue;
    }
    ++constantQuality;
    EXPECT_EQ(rate.List->Id, encoder->second) << p.Key;
    ASSERT_EQ(rate.List->Entries.size(), 3u) << p.Key;
    EXPECT_EQ(rate.Default, 1) << p.Key;
    EXPECT_EQ(d.VideoBitrate, -1000) << p.Key << " a quality level sets no bit rate";
    const char* names[] = {"高质量 CRF ", "标准（推荐） CRF ", "较小文件 CRF "};
    int previous = -1;
    for (size_t i = 0; i < 3; ++i) {
      const std::string& entry = rate.List->Entries[i];
      EXPECT_EQ(entry.rfind(names[i], 0), 0u) << p.Key << " " << entry;
      const auto level = EntryQuality(entry);
      ASSERT_TRUE(level) << entry;
      EXPECT_GT(*level, previous) << p.Key << ": a smaller file is a higher CRF";
      previous = *level;
    }
  }
  EXPECT_EQ(constantQuality, 7);
}

TEST(LaterPresets, ContainerAndEncoderRulesHold) {
  for (const TPreset& p : Presets()) {
    const TEncoderSettings* s = FindEncoderSettings(p.Key);
    if (!s) continue;
    const TPresetDefaults& d = *FindDefaults(p.Key);
    // MP4 files start playing before they are whole; H.265 in MP4 carries the tag players check.
    if (d.FileExt == ".mp4") {
      EXPECT_TRUE(hasOption(*s, "movflags=+faststart")) << p.Key;
    }
    if (d.FileExt == ".mp4" && d.VideoCodec == "libx265") {
      EXPECT_TRUE(hasOption(*s, "vtag=hvc1")) << p.Key;
    }
    // An 8-bit pixel format and keeping a deeper source's depth contradict each other.
    if (hasOption(*s, "pix_fmt=yuv420p")) {
      EXPECT_FALSE(s->KeepHighBitDepth) << p.Key;
    }
    // A container change copies every stream, and only it copies.
    const bool copies = d.VideoCodec == "copy" || d.AudioCodec == "copy";
    EXPECT_EQ(d.VideoCodec == "copy", d.AudioCodec == "copy") << p.Key;
    if (copies) {
      EXPECT_TRUE(s->AllStreams) << p.Key;
    }
    // Opus encodes at 48, 24, 16, 12 or 8 kHz only.
    if (d.AudioCodec == "libopus") {
      const TChoice& rates = (*FindChoices(p.Key))[TChooser::SampleRate];
      for (const std::string& entry : rates.List->Entries)
        EXPECT_TRUE((std::set<std::string>{"48000", "24000", "16000", "12000", "8000"}).count(entry))
            << p.Key << " " << entry;
    }
    // Audio presets keep the source's tags (and cover picture where the container holds one).
    if (d.DisableVideo) {
      EXPECT_TRUE(s->AllStreams) << p.Key;
    }
  }
}

}  // namespace
}  // namespace catalogue
