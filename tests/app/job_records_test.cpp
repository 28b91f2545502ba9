/*
 * Checks the path from a preset to the engine's output options. WorkingFieldsForPreset builds a
 * job draft from a preset key and chooser positions, and FillOutputOptions turns a draft into
 * engine::TOutputOptions. OutputOptionsFromRow and OutputOptionsFromJob read a saved row's texts
 * back into options. The cases cover each preset's defaults, chosen positions, unknown keys and
 * positions, unparsable text, the no-bit-rate markers, quality levels standing in for bit rates,
 * and ApplyPresetSettings replacing one preset's extra settings with another's.
 */
#include "app/job_records.h"

#include <gtest/gtest.h>

#include "app/job_row.h"
#include "app/preset_settings.h"

namespace app {
namespace {

using catalogue::TChooser;

// Each case expects the fields a preset gives with every chooser at its default. Audio-only
// presets carry kNoBitrate for video and set DisableVideo.
TEST(JobRecords, PresetDefaultsThenChoosersAtTheirDefaults) {
  struct Case {
    int key;
    const char* frameSize;
    int32_t videoBitrate;
    const char* frameRate;
    int32_t audioBitrate;
    const char* sampleRate;
    const char* aspect;
    const char* videoCodec;
    bool disableVideo;
  } cases[] = {
      {100, "", 816000, "25.00", 128000, "44100", "", "mpeg4", false},
      {200, "", kNoBitrate, "", 128000, "44100", "", "", true},    // audio only
      {212, "", kNoBitrate, "", 7400, "8000", "", "", true},       // AMR: "7.4 kbps"
      {111, "", 816000, "25.00", 128000, "44100", "", "", false},  // DVD target
      {502, "1280*720", 1200000, "29.97", 128000, "48000", "16:9", "mpeg4", false},
  };
  for (const auto& c : cases) {
    std::string error;
    const auto fields = WorkingFieldsForPreset(c.key, kDefaultPositions, &error);
    ASSERT_TRUE(fields) << c.key << ": " << error;
    EXPECT_EQ(fields->FrameSize, c.frameSize) << c.key;
    EXPECT_EQ(fields->VideoBitrate, c.videoBitrate) << c.key;
    EXPECT_EQ(fields->FrameRate, c.frameRate) << c.key;
    EXPECT_EQ(fields->AudioBitrate, c.audioBitrate) << c.key;
    EXPECT_EQ(fields->SampleRate, c.sampleRate) << c.key;
    EXPECT_EQ(fields->Aspect, c.aspect) << c.key;
    EXPECT_EQ(fields->VideoCodec, c.videoCodec) << c.key;
    EXPECT_EQ(fields->DisableVideo, c.disableVideo) << c.key;
    // Every case expects the same volume text, whatever the preset.
    EXPECT_EQ(fields->AudioVolume, "256") << c.key;
  }
  // Called with the key alone. The disc preset gives a target and a norm but no file extension.
  const auto dvd = WorkingFieldsForPreset(111);
  ASSERT_TRUE(dvd);
  EXPECT_EQ(dvd->TargetType, "dvd");
  EXPECT_EQ(dvd->NormType, "PAL");
  EXPECT_EQ(dvd->FileExt, "");
}

TEST(JobRecords, ChosenPositionsAndBadRequests) {
  TChooserPositions positions = kDefaultPositions;
  // Position 7 of this preset's audio list is "12.2 kbps", which becomes 12200 bits per second.
  positions[static_cast<size_t>(TChooser::AudioBitrate)] = 7;  // "12.2 kbps"
  auto amr = WorkingFieldsForPreset(212, positions);
  ASSERT_TRUE(amr);
  EXPECT_EQ(amr->AudioBitrate, 12200);
  positions[static_cast<size_t>(TChooser::AudioBitrate)] = 0;  // "4.75 kbps"
  // Position 0, "4.75 kbps", comes out as a whole 4750 although the kbps value is fractional.
  EXPECT_EQ(WorkingFieldsForPreset(212, positions)->AudioBitrate, 4750);

  TChooserPositions size = kDefaultPositions;
  size[static_cast<size_t>(TChooser::Size)] = 11;  // R1: "640*480"
  EXPECT_EQ(WorkingFieldsForPreset(100, size)->FrameSize, "640*480");

  std::string error;
  // An unknown preset key fails, and the error names the key.
  EXPECT_FALSE(WorkingFieldsForPreset(99, kDefaultPositions, &error));
  EXPECT_NE(error.find("99"), std::string::npos);
  // Position 28 is one past the last entry (27), so the request fails and the error names the
  // list.
  size[static_cast<size_t>(TChooser::Size)] = 28;  // R1 has 28 entries
  EXPECT_FALSE(WorkingFieldsForPreset(100, size, &error));
  EXPECT_NE(error.find("R1"), std::string::npos);
}

// Every catalogue preset must give default fields and fill options without failing.
TEST(JobRecords, EveryPresetYieldsUsableFields) {
  int count = 0;
  for (const catalogue::TPreset& preset : catalogue::Presets()) {
    std::string error;
    const auto fields = WorkingFieldsForPreset(preset.Key, kDefaultPositions, &error);
    ASSERT_TRUE(fields) << preset.Key << ": " << error;
    engine::TOutputOptions o;
    FillOutputOptions(*fields, "/out/x" + fields->FileExt, o);
    // Either a disc target, or something the engine can name the output by.
    EXPECT_TRUE(o.TargetType != engine::TOptionTargetType::ttIgnore ||
                !catalogue::OutputNameExtension(*catalogue::FindDefaults(preset.Key)).empty())
        << preset.Key;
    EXPECT_EQ(o.DisableVideo, catalogue::IsAudioOnly(preset.Key)) << preset.Key;
    ++count;
  }
  // The count check shows the loop saw kPresetCount presets, so none was skipped.
  EXPECT_EQ(count, catalogue::kPresetCount);
}

TEST(JobRecords, FillOutputOptionsFromWorkingFields) {
  TJobDraft w;
  w.VideoCodec = "libx264";
  // "AUTO" as an audio codec reaches the engine as "", no codec named.
  w.AudioCodec = "AUTO";
  w.AudioChannels = "2";
  w.SampleRate = "44100";
  w.FrameSize = "640*480";
  w.FrameRate = "29.97";
  w.TargetType = "svcd";
  w.NormType = "NTSC";
  w.Aspect = "16:9";
  w.VideoBitrate = 816000;
  w.AudioBitrate = kNoAudioBitrate2;
  w.VideoTag = "XVID";
  engine::TOutputOptions o;
  // FillOutputOptions must reset stale values, shown here by the later expectation of -1 rather
  // than 99.
  o.AudioBitrate = 99;  // stale values of an earlier use are reset
  FillOutputOptions(w, "/out/clip.mp4", o);
  EXPECT_EQ(o.FileName, "/out/clip.mp4");
  EXPECT_EQ(o.VideoCodec, "libx264");
  // The video preset is derived from the codec: "libx264" gives "libx264-default", while "mpeg4"
  // and "" give none, as the loop below checks.
  EXPECT_EQ(o.VideoPreset, "libx264-default");
  EXPECT_EQ(o.AudioCodec, "");
  EXPECT_EQ(o.AudioChannels, 2);
  EXPECT_EQ(o.AudioSampleRate, 44100);
  EXPECT_EQ(o.FrameSize, "640*480");
  EXPECT_EQ(o.FrameRate, "29.97");
  EXPECT_EQ(o.TargetType, engine::TOptionTargetType::ttSVCD);
  EXPECT_EQ(o.NormType, engine::TOptionNormType::ntNTSC);
  EXPECT_EQ(o.FrameAspectRatio, "16:9");
  EXPECT_EQ(o.VideoBitrate, 816000);
  EXPECT_EQ(o.AudioBitrate, -1);
  // The volume comes out as 256 although the draft never set one.
  EXPECT_EQ(o.AudioVolume, 256);
  EXPECT_EQ(o.VideoTag, "XVID");
  EXPECT_EQ(o.AudioSyncMethod, 0);
  EXPECT_EQ(o.TimeStart, engine::kNoTime);

  struct Case {
    const char* codec;
    const char* preset;
  } codecs[] = {{"mpeg4", ""}, {"", ""}};
  for (const auto& c : codecs) {
    w.VideoCodec = c.codec;
    FillOutputOptions(w, "x", o);
    EXPECT_EQ(o.VideoCodec, c.codec);
    EXPECT_EQ(o.VideoPreset, c.preset);
  }

  // Unusable text leaves a field unset instead of failing.
  w.AudioChannels = "two";
  w.SampleRate = "AUTO";
  w.TargetType = "bluray";
  w.NormType = "SECAM";
  w.VideoBitrate = kNoBitrate;
  w.AudioBitrate = kNoBitrate;
  FillOutputOptions(w, "x", o);
  EXPECT_EQ(o.AudioChannels, -1);
  EXPECT_EQ(o.AudioSampleRate, -1);
  EXPECT_EQ(o.TargetType, engine::TOptionTargetType::ttIgnore);
  EXPECT_EQ(o.NormType, engine::TOptionNormType::ntAuto);
  EXPECT_EQ(o.VideoBitrate, -1);
  EXPECT_EQ(o.AudioBitrate, -1);
}

TEST(JobRecords, AudioBitrateColumnReadBack) {
  // The no-bit-rate markers leave the record's bit rate however the number is spelled; a saved or
  // edited list may hold "-01000", and the marker must never reach the encoder as a bit rate.
  struct Case {
    const char* text;
    bool ok;
    int32_t audioBitrate;
  } cases[] = {
      {"128000", true, 128000}, {"", true, 96000},        {"-1000", true, 96000},     {"-01000", true, 96000},
      {"-2000", true, 96000},   {"-002000", true, 96000}, {"128 kbps", false, 96000},
  };
  for (const auto& c : cases) {
    // The row is empty except for the audio bit rate column. Options start at 96000, so any case
    // that leaves the bit rate shows 96000, including the failing "128 kbps".
    std::vector<std::string> row(kJobColumnCount);
    row[jcAudioBitrate] = c.text;
    engine::TOutputOptions options;
    options.AudioBitrate = 96000;
    EXPECT_EQ(OutputOptionsFromRow(row, options), c.ok) << c.text;
    EXPECT_EQ(options.AudioBitrate, c.audioBitrate) << c.text;
  }
}

TEST(JobRecords, AQualityLevelIsAChoiceLikeAnyOther) {
  // The default level, and the one at each chooser position, as the window's fields and the record.
  struct Case {
    int key;
    int position;  // -1: the preset's default
    int32_t quality;
  } cases[] = {{2900, -1, 23}, {2900, 0, 20}, {2901, 2, 28}, {2903, -1, 35}, {2906, 0, 30}, {2906, 2, 41}};
  for (const auto& c : cases) {
    TChooserPositions positions = kDefaultPositions;
    positions[static_cast<size_t>(TChooser::VideoBitrate)] = c.position;
    const auto fields = WorkingFieldsForPreset(c.key, positions);
    ASSERT_TRUE(fields) << c.key;
    EXPECT_EQ(fields->VideoQuality, c.quality) << c.key;
    EXPECT_EQ(fields->VideoBitrate, kNoBitrate) << c.key;
    engine::TOutputOptions o;
    FillOutputOptions(*fields, "x", o);
    EXPECT_EQ(o.VideoQuality, c.quality) << c.key;
    EXPECT_EQ(o.VideoBitrate, -1) << c.key << " a level is never a bit rate";
  }
  // A preset offering bit rates has no level, and its default fields never carry one.
  const auto old = WorkingFieldsForPreset(2804);
  ASSERT_TRUE(old);
  EXPECT_EQ(old->VideoQuality, -1);
  TJobDraft fields;
  ApplyPresetDefaults(2901, fields);
  EXPECT_EQ(fields.VideoQuality, 26);
  // Applying a bit-rate preset to the same draft after a level preset clears the level: 26 becomes
  // -1.
  ApplyPresetDefaults(101, fields);
  EXPECT_EQ(fields.VideoQuality, -1);
}

TEST(JobRecords, TheVideoRateColumnHoldsALevelOrABitRate) {
  struct Case {
    const char* text;
    bool ok;
    int32_t bitrate;
    int32_t quality;
  } cases[] = {
      {"CRF 23", true, -1, 23},      // a level replaces the bit rate the record held
      {"816000", true, 816000, -1},  // a row written before levels existed reads as it did
      {"-1000", true, 500000, -1},   // the no-bit-rate marker never reaches the encoder
      {"", true, 500000, -1},        // an empty cell leaves the bit rate, and no stale level stays
      {"CRF x", false, 500000, 30},
  };
  for (const auto& c : cases) {
    std::vector<std::string> row(kJobColumnCount);
    row[jcVideoBitrate] = c.text;
    engine::TOutputOptions o;
    o.VideoBitrate = 500000;
    o.VideoQuality = 30;
    EXPECT_EQ(OutputOptionsFromRow(row, o), c.ok) << c.text;
    EXPECT_EQ(o.VideoBitrate, c.bitrate) << c.text;
    EXPECT_EQ(o.VideoQuality, c.quality) << c.text;
  }
  // What the window writes for a new job reads back as the record it came from.
  for (const auto& [key, position] : {std::pair{2902, 0}, std::pair{100, 4}}) {
    TChooserPositions positions = kDefaultPositions;
    positions[static_cast<size_t>(TChooser::VideoBitrate)] = position;
    const auto fields = WorkingFieldsForPreset(key, positions);
    ASSERT_TRUE(fields);
    engine::TOutputOptions written;
    FillOutputOptions(*fields, "x", written);
    TJob job = EmptyJob();
    job.Settings = NewJobSettings(written, *fields);
    engine::TOutputOptions read;
    ASSERT_TRUE(OutputOptionsFromJob(job, read)) << key;
    EXPECT_EQ(read.VideoQuality, written.VideoQuality) << key;
    EXPECT_EQ(read.VideoBitrate, written.VideoBitrate) << key;
  }
}

TEST(JobRecords, PresetSettingsReplaceAnEarlierPresetsAndKeepTheHardwareChoice) {
  engine::TOutputOptions o;
  o.VideoPreset = "libx264-default";
  // Preset 2902 clears the video preset that was set before it and sets its own extra options. The
  // hardware flag follows the second argument.
  ApplyPresetSettings(2902, true, o);
  EXPECT_EQ(o.ExtOptions, "preset=medium\n");
  EXPECT_EQ(o.VideoPreset, "");
  EXPECT_TRUE(o.AllStreams);
  EXPECT_TRUE(o.KeepHighBitDepth);
  EXPECT_TRUE(o.HardwareEncoding);
  ApplyPresetSettings(2901, false, o);
  // The options of 2901 replace those of 2902 rather than being appended: "preset=medium" appears
  // only once.
  EXPECT_EQ(o.ExtOptions, "preset=medium\nvtag=hvc1\nmovflags=+faststart\npix_fmt=yuv420p\n");
  EXPECT_FALSE(o.AllStreams);
  EXPECT_FALSE(o.KeepHighBitDepth);
  EXPECT_FALSE(o.HardwareEncoding);
  // An original preset, and a row naming none, carry no settings of their own.
  for (const int key : {101, -1}) {
    // 2908 first leaves settings of its own. Applying preset 101, or a row naming none (-1), then
    // empties the extra options and both stream flags, while leaving the video preset as set and
    // the hardware flag at the true passed in.
    ApplyPresetSettings(2908, true, o);
    o.VideoPreset = "libx264-default";
    ApplyPresetSettings(key, true, o);
    EXPECT_EQ(o.VideoPreset, "libx264-default") << key;
    EXPECT_EQ(o.ExtOptions, "") << key;
    EXPECT_FALSE(o.AllStreams || o.KeepHighBitDepth) << key;
    EXPECT_TRUE(o.HardwareEncoding) << key;
  }
}

}  // namespace
}  // namespace app
