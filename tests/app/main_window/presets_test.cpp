/*
 * Tests how the main window's preset catalogue drives its choosers and the job rows. Picking a
 * category refills the preset list, and picking a preset refills the six parameter choosers.
 * ApplyPreset or a chooser change then copies the choices into the draft, and into a row only when
 * one is selected. A row keeps its chooser positions as twelve characters of two-character pairs,
 * and its preset number as (category position + 1) * 100 + preset position. RestoreRowChoices
 * reads both back into the choosers. Each test starts from a StartedWindow fixture showing
 * category 0 and preset key 100.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "../main_window_fixture.h"
#include "app/job_row.h"
#include "app/main_window/main_window.h"

namespace app {
namespace {

using catalogue::TChooser;
using testing::MainWindowFixture;
using testing::StartedWindow;

// The six parameter choosers' shown texts in fill order.
std::vector<std::string> Shown(TMainWindowModel& form) {
  // The texts are collected in kChooserFillOrder: size, video bit rate, frame rate, audio bit
  // rate, sample rate, aspect. The pairs in the option-index string use another order: size, video
  // bit rate, audio bit rate, aspect, frame rate, sample rate.
  std::vector<std::string> texts;
  for (const TChooser c : catalogue::kChooserFillOrder) texts.push_back(form.Chooser(c).Text());
  return texts;
}

TEST(Presets, StartUpSelectsFirstCategoryAndPreset) {
  StartedWindow f;
  EXPECT_EQ(f.form.categoryChooser.Count(), 30);
  EXPECT_EQ(f.form.categoryChooser.Text(), "经典视频");
  EXPECT_EQ(f.form.presetChooser.Count(), 15);
  EXPECT_EQ(f.form.presetChooser.ItemIndex(), 0);
  EXPECT_EQ(f.form.CurrentPresetKey(), 100);
  EXPECT_EQ(Shown(f.form), (std::vector<std::string>{"保持原分辨率", "816 kbps", "25.00", "128 kbps", "44100",
                                                     "保持原视频模式"}));
  // ReadParameterChoosers turns the shown texts into draft values. The keep-original entries
  // become empty strings, and "816 kbps" becomes 816000 bits per second. Frame and sample rates
  // stay as text.
  f.form.ReadParameterChoosers();
  EXPECT_EQ(f.form.Draft.FrameSize, "");
  EXPECT_EQ(f.form.Draft.VideoBitrate, 816000);
  EXPECT_EQ(f.form.Draft.FrameRate, "25.00");
  EXPECT_EQ(f.form.Draft.AudioBitrate, 128000);
  EXPECT_EQ(f.form.Draft.SampleRate, "44100");
  EXPECT_EQ(f.form.Draft.Aspect, "");
}

TEST(Presets, CategoryChangeRefillsPresetsAndAlwaysRaisesPresetChange) {
  StartedWindow f;
  int presetChanges = 0;
  // The window's own handler is kept and called from the wrapper, so counting does not stop the
  // parameter choosers being refilled.
  auto original = f.form.presetChooser.OnChange;
  f.form.presetChooser.OnChange = [&] {
    ++presetChanges;
    original();
  };
  struct Case {
    int categoryIndex;
    int count;
    int firstKey;
    const char* firstTitle;
  } cases[] = {
      {1, 7, 1600, "AVI标准视频(*.avi)"},
      {1, 7, 1600, "AVI标准视频(*.avi)"},  // the same category again fills and raises again
      {23, 13, 200, "MP3 - MPEG Layer-3音频格式(*.mp3)"},
      {27, 14, 400, "iPod (320X240) 高清晰视频(*.mp4)"},
  };
  // Each SetItemIndex raises exactly one preset change, even when it repeats the current category,
  // so the expected count climbs by one per case.
  int expectedChanges = 0;
  for (const auto& c : cases) {
    f.form.categoryChooser.SetItemIndex(c.categoryIndex);
    ++expectedChanges;
    EXPECT_EQ(presetChanges, expectedChanges) << c.categoryIndex;
    EXPECT_EQ(f.form.presetChooser.Count(), c.count) << c.categoryIndex;
    EXPECT_EQ(f.form.presetChooser.Text(), c.firstTitle) << c.categoryIndex;
    EXPECT_EQ(f.form.CurrentPresetKey(), c.firstKey) << c.categoryIndex;
  }
}

TEST(Presets, AudioOnlyPresetDisablesVideoChoosers) {
  StartedWindow f;
  f.SelectPreset(200);
  // With audio-only preset 200, the four video choosers are greyed and hold one entry each. That
  // entry reads back as kNoBitrate for the video bit rate and as empty text for size and frame
  // rate.
  for (const TChooser c : {TChooser::Size, TChooser::VideoBitrate, TChooser::FrameRate, TChooser::Aspect}) {
    EXPECT_FALSE(f.form.Chooser(c).Enabled()) << static_cast<int>(c);
    EXPECT_EQ(f.form.Chooser(c).Count(), 1) << static_cast<int>(c);
  }
  EXPECT_TRUE(f.form.Chooser(TChooser::AudioBitrate).Enabled());
  f.form.ReadParameterChoosers();
  EXPECT_EQ(f.form.Draft.VideoBitrate, kNoBitrate);
  EXPECT_EQ(f.form.Draft.FrameSize, "");
  EXPECT_EQ(f.form.Draft.FrameRate, "");
  EXPECT_EQ(f.form.Draft.AudioBitrate, 128000);
  EXPECT_EQ(f.form.Draft.SampleRate, "44100");

  f.SelectPreset(100);  // back to a video preset: all six enabled again
  for (const TChooser c : catalogue::kChooserFillOrder) EXPECT_TRUE(f.form.Chooser(c).Enabled());
}

TEST(Presets, ApplyPresetBuildsFieldsAndUniqueName) {
  StartedWindow f;
  const std::string out = f.dir / "out";
  std::filesystem::create_directory(out);
  f.form.outputFolderEdit.SetText(out);
  f.form.Draft.InputFile = "/v/clip.rmvb";
  f.SelectPreset(102);
  // This stale value shows that ApplyPreset rewrites FrameSize from the chooser rather than
  // keeping the old draft value.
  f.form.Draft.FrameSize = "stale";

  f.form.ApplyPreset();
  EXPECT_EQ(f.form.Draft.OutputFile, out + "/clip.avi");
  EXPECT_EQ(f.form.Draft.InputFile, "/v/clip.rmvb");
  EXPECT_EQ(f.form.Draft.FileExt, ".avi");
  EXPECT_EQ(f.form.Draft.VideoCodec, "mpeg4");
  EXPECT_EQ(f.form.Draft.VideoTag, "DX50");
  EXPECT_EQ(f.form.Draft.AudioCodec, "libmp3lame");
  EXPECT_EQ(f.form.Draft.AudioChannels, "2");
  EXPECT_EQ(f.form.Draft.FrameSize, "");
  EXPECT_EQ(f.form.Draft.VideoBitrate, 1000000);  // the chooser's "1000 kbps", not the preset's own 816000
  EXPECT_EQ(f.form.Draft.FrameRate, "25.00");
  EXPECT_EQ(f.form.Draft.SampleRate, "44100");
  EXPECT_EQ(f.form.Draft.AudioBitrate, 128000);

  // Once clip.avi exists, the name becomes clip_1.avi and then clip_2.avi, the first free number.
  // With the overwrite choice checked, the plain name comes back even though that file exists.
  f.dir.write("out/clip.avi", "");
  f.form.ApplyPreset();
  EXPECT_EQ(f.form.Draft.OutputFile, out + "/clip_1.avi");
  f.dir.write("out/clip_1.avi", "");
  f.form.ApplyPreset();
  EXPECT_EQ(f.form.Draft.OutputFile, out + "/clip_2.avi");
  f.options.overwriteChoice.SetChecked(true);  // "直接覆盖输出文件"
  f.form.ApplyPreset();
  EXPECT_EQ(f.form.Draft.OutputFile, out + "/clip.avi");

  struct Case {
    const char* input;
    int key;
    const char* expected;
  } names[] = {{"/v/my.clip.mov", 101, "/my.clip.mp4"},
               {"/v/clip", 101, "/clip.mp4"},
               {"/v/a.avi", 111, "/a.mpg"},
               {"/v/a.avi", 206, "/a.ra"},
               {"/v/a.avi", 1202, "/a.flv"},
               {"", 101, "/.mp4"}};
  // Only the last extension is replaced, so my.clip.mov gives my.clip.mp4. A name without an
  // extension gets one appended, and an empty input gives just "/.mp4".
  for (const auto& c : names) {
    f.form.Draft.InputFile = c.input;
    f.SelectPreset(c.key);
    f.form.ApplyPreset();
    EXPECT_EQ(f.form.Draft.OutputFile, out + c.expected) << c.key;
  }
}

// Audio-only presets store "-1000" as the video bit rate, which is kNoBitrate written as bits, and
// "True" to disable video. The output file and option indexes already on the row are left alone.
TEST(Presets, ApplyPresetWritesSelectedRowOnly) {
  struct Case {
    int key;
    const char* videoCodec;    // column 11
    const char* fileExt;       // 15
    const char* videoBitrate;  // 17
    const char* audioBitrate;  // 19
    const char* disableVideo;  // 22
    const char* target;        // 23
    const char* norm;          // 24
  } cases[] = {
      // The bit rates are the choosers' default entries, as for a file added with the preset.
      {200, "", ".mp3", "-1000", "128000", "True", "", ""},
      {111, "", "", "816000", "128000", "False", "dvd", "PAL"},
      {206, "", ".rm", "-1000", "128000", "True", "", ""},
      {102, "mpeg4", ".avi", "1000000", "128000", "False", "", ""},
  };
  for (const auto& c : cases) {
    // A fresh window per case, so no earlier preset or row carries over.
    StartedWindow f;
    const int other = f.AddJob("/v/other.avi");
    // AddJob leaves no row selected, so this ApplyPreset must leave the other job's Settings at
    // their default.
    f.SelectPreset(c.key);  // no row selected: rows untouched
    f.form.ApplyPreset();
    EXPECT_EQ(f.form.Jobs[static_cast<size_t>(other)].Settings, TJobSettings{});

    const int row = f.AddSelectedRow("clip.avi", "000000000000");
    f.form.ApplyPreset();
    EXPECT_EQ(JobCell(f.form, row, jcVideoCodec), c.videoCodec) << c.key;
    EXPECT_EQ(JobCell(f.form, row, jcFileExt), c.fileExt) << c.key;
    EXPECT_EQ(JobCell(f.form, row, jcVideoBitrate), c.videoBitrate) << c.key;
    EXPECT_EQ(JobCell(f.form, row, jcAudioBitrate), c.audioBitrate) << c.key;
    EXPECT_EQ(JobCell(f.form, row, jcDisableVideo), c.disableVideo) << c.key;
    EXPECT_EQ(JobCell(f.form, row, jcTargetType), c.target) << c.key;
    EXPECT_EQ(JobCell(f.form, row, jcNormType), c.norm) << c.key;
    EXPECT_EQ(JobCell(f.form, row, jcOutputFile), "clip.avi") << c.key;  // not touched here
    EXPECT_EQ(JobCell(f.form, row, jcOptionIndexes), "000000000000") << c.key;
  }
}

TEST(Presets, ChooserChangeRewritesItsPairAndValueColumn) {
  StartedWindow f;
  f.SelectPreset(707);  // sizes R13, video bit rates VB15
  const int row = f.AddSelectedRow("clip.mp4", "000310100904");
  // This marker shows that chooser changes never rebuild Draft.OutputFile.
  f.form.Draft.OutputFile = "untouched";

  // Select rewrites only its own pair and the column it feeds. Resolution position 1 turns
  // "000310100904" into "010310100904" and writes "128*96" to the row and the draft. Focus then
  // goes back to the job list.
  f.form.resolutionChooser.Select(1);
  EXPECT_EQ(JobCell(f.form, row, jcOptionIndexes), "010310100904");
  EXPECT_EQ(JobCell(f.form, row, jcFrameSize), "128*96");
  EXPECT_EQ(f.form.Draft.FrameSize, "128*96");
  EXPECT_TRUE(f.form.jobList.Focused());

  // Video bit rate position 12 replaces the second pair: "0103..." becomes "0112...", and the row
  // gets 256 kbps as "256000".
  f.form.videoBitrateChooser.Select(12);
  EXPECT_EQ(JobCell(f.form, row, jcOptionIndexes), "011210100904");
  EXPECT_EQ(JobCell(f.form, row, jcVideoBitrate), "256000");

  struct Case {
    TComboBox* box;
    int position;
    std::string indexes;
    int column;
    const char* value;
  } cases[] = {
      {&f.form.audioBitrateChooser, 1, "011201100904", jcAudioBitrate, "56000"},
      {&f.form.aspectChooser, 2, "011201020904", jcAspect, "16:9"},
      {&f.form.frameRateChooser, 0, "011201020004", jcFrameRate, "1"},
      {&f.form.sampleRateChooser, 6, "011201020006", jcSampleRate, "48000"},
  };
  // Each case changes one pair. The audio bit rate is pair three, the aspect pair four, the frame
  // rate pair five and the sample rate pair six, and each case starts from the previous case's
  // string.
  for (const auto& c : cases) {
    c.box->Select(c.position);
    EXPECT_EQ(JobCell(f.form, row, jcOptionIndexes), c.indexes) << c.box->Name();
    EXPECT_EQ(JobCell(f.form, row, c.column), c.value) << c.box->Name();
  }
  EXPECT_EQ(f.form.Draft.OutputFile, "untouched");

  // An empty selection still writes a two-character pair that reads back.
  f.form.aspectChooser.SetItemIndex(-1);
  // Aspect at -1 writes "-1" into pair four, "02" becomes "-1", and the aspect cell becomes empty.
  EXPECT_EQ(JobCell(f.form, row, jcOptionIndexes), "011201-10006");
  EXPECT_EQ(JobCell(f.form, row, jcAspect), "");
}

// With no row selected, chooser changes update neither the row nor the draft: FrameSize and
// AudioBitrate keep the values read before.
TEST(Presets, ChooserChangeWithoutSelectedJobChangesNothing) {
  StartedWindow f;
  const int row = f.AddJob("/v/clip.avi");
  SetJobCell(f.form, row, jcOptionIndexes, "000310100904");
  f.form.ReadParameterChoosers();
  const TJobDraft before = f.form.Draft;
  f.form.resolutionChooser.Select(11);
  f.form.audioBitrateChooser.Select(0);
  EXPECT_EQ(JobCell(f.form, row, jcOptionIndexes), "000310100904");
  EXPECT_EQ(JobCell(f.form, row, jcFrameSize), "");
  EXPECT_EQ(f.form.Draft.FrameSize, before.FrameSize);
  EXPECT_EQ(f.form.Draft.AudioBitrate, before.AudioBitrate);
}

TEST(Presets, PresetChangeWithSelectedJob) {
  StartedWindow f;
  const std::string out = f.dir / "out";
  f.form.outputFolderEdit.SetText(out);
  f.SelectPreset(101);
  // Pairs set to 99 show which handlers ran: only choosers whose shown text changes rewrite theirs.
  const int row = f.AddSelectedRow("clip_2.mp4", "999999999999");
  f.form.Draft.InputFile = "/v/clip.avi";

  f.form.presetChooser.SetItemIndex(0);  // key 100: video bit rate "768 kbps" -> "816 kbps"
  EXPECT_EQ(JobCell(f.form, row, jcOptionIndexes), "990399999999");
  EXPECT_EQ(JobCell(f.form, row, jcVideoBitrate), "816000");
  // The row keeps its own stem, clip_2, with the new extension. The draft name is built fresh from
  // Draft.InputFile and the output folder.
  EXPECT_EQ(JobCell(f.form, row, jcOutputFile), "clip_2.avi");
  EXPECT_EQ(JobCell(f.form, row, jcPresetNumber), "100");
  EXPECT_EQ(JobCell(f.form, row, jcVideoTag), "XVID");
  EXPECT_EQ(JobCell(f.form, row, jcFrameRate), "25.00");  // what the chooser shows
  EXPECT_EQ(f.form.Draft.FrameRate, "25.00");
  EXPECT_EQ(f.form.Draft.OutputFile, out + "/clip.avi");
  EXPECT_TRUE(f.form.jobList.Focused());

  // Preset 101's own bit rate (816000) is not its chooser's default entry: the row gets what the chooser
  // shows, as a file added now and the CLI would.
  f.form.presetChooser.SetItemIndex(1);
  ASSERT_EQ(f.form.CurrentPresetKey(), 101);
  EXPECT_EQ(f.form.videoBitrateChooser.Text(), "768 kbps");
  EXPECT_EQ(JobCell(f.form, row, jcVideoBitrate), "768000");

  // A category change applies that category's first preset to the row; the number is the chooser
  // position, not the category code.
  f.form.categoryChooser.SetItemIndex(24);
  EXPECT_EQ(JobCell(f.form, row, jcPresetNumber), "2500");
  EXPECT_EQ(f.form.CurrentPresetKey(), 2600);
  f.form.presetChooser.SetItemIndex(12);
  EXPECT_EQ(JobCell(f.form, row, jcPresetNumber), "2512");
  EXPECT_EQ(JobCell(f.form, row, jcOutputFile), "clip_2.mp3");
  EXPECT_EQ(JobCell(f.form, row, jcDisableVideo), "True");
}

// A quality preset's video chooser holds CRF levels instead of bit rates. The row stores the
// level's text, for example "CRF 35", and Draft.VideoQuality holds the number. That number is -1
// again after a bit-rate preset.
TEST(Presets, AQualityLevelIsChosenAndStoredLikeABitRate) {
  StartedWindow f;
  f.form.outputFolderEdit.SetText(f.dir / "out");
  f.SelectPreset(101);
  const int row = f.AddSelectedRow("clip.mp4", "000310100904");
  f.form.Draft.InputFile = "/v/clip.avi";
  // The later categories follow the original 28, each with its own icon.
  EXPECT_EQ(f.form.categoryChooser.Items()[28].Title, "高效视频");
  EXPECT_EQ(f.form.categoryChooser.Items()[29].Icon, 46);

  f.SelectPreset(2906);
  EXPECT_EQ(Shown(f.form)[1], "标准（推荐） CRF 35");
  EXPECT_EQ(f.form.videoBitrateChooser.Count(), 3);
  EXPECT_EQ(JobCell(f.form, row, jcPresetNumber), "2906");
  EXPECT_EQ(JobCell(f.form, row, jcVideoBitrate), "CRF 35");
  EXPECT_EQ(JobCell(f.form, row, jcOutputFile), "clip.webm");
  EXPECT_EQ(JobCell(f.form, row, jcVideoCodec), "libvpx-vp9");

  f.form.videoBitrateChooser.Select(0);  // "高质量 CRF 30"
  // Characters 2 and 3 are the video bit rate pair; position 0 is stored like any bit rate
  // position.
  EXPECT_EQ(JobCell(f.form, row, jcOptionIndexes).substr(2, 2), "00");
  EXPECT_EQ(JobCell(f.form, row, jcVideoBitrate), "CRF 30");
  EXPECT_EQ(f.form.Draft.VideoQuality, 30);

  // Back to a bit-rate preset: the row holds a bit rate again, and no level stays behind.
  f.SelectPreset(100);
  EXPECT_EQ(JobCell(f.form, row, jcVideoBitrate), "816000");
  EXPECT_EQ(f.form.Draft.VideoQuality, -1);
  EXPECT_EQ(JobCell(f.form, row, jcOutputFile), "clip.avi");
  // Preset 3000 has no video: the row gets .opus, and the video bit rate chooser is greyed.
  f.SelectPreset(3000);
  EXPECT_EQ(JobCell(f.form, row, jcOutputFile), "clip.opus");
  EXPECT_FALSE(f.form.videoBitrateChooser.Enabled());
}

// With no selected row, a preset change leaves the row's output and preset number empty or as set,
// and the draft name as it was.
TEST(Presets, PresetChangeWithoutSelectedJobLeavesRowsAndName) {
  StartedWindow f;
  const int row = f.AddJob("/v/clip.avi");
  SetJobCell(f.form, row, jcOutputFile, "clip.avi");
  f.form.Draft.OutputFile = "kept";
  f.SelectPreset(1601);
  EXPECT_EQ(JobCell(f.form, row, jcOutputFile), "clip.avi");
  EXPECT_EQ(JobCell(f.form, row, jcPresetNumber), "");
  EXPECT_EQ(f.form.Draft.OutputFile, "kept");
}

// A false result leaves preset 100 with its default positions (0, 3, 9, 10, 4, 0). That happens
// for a non-numeric number, category 30 (only positions 0–29 exist), preset 15 of a 15-entry
// category, a string not of twelve characters, and "0-" pairs. Positions past a list's end are
// skipped, and "-1" clears a selection.
TEST(Presets, RestoreRowChoices) {
  StartedWindow f;
  struct Case {
    const char* presetNumber;
    const char* indexes;
    bool restored;
    int key;                     // preset afterwards
    std::vector<int> positions;  // size, video, frame rate, audio, sample rate, aspect
  } cases[] = {
      {"2812", "010203000102", true, 412, {1, 2, 1, 3, 2, 0}},  // iPod, key 412 (R6, VB8, FR5, AB4, SR3, AS1)
      {"100", "990399999999", true, 100, {0, 3, 9, 10, 4, 0}},  // positions past the lists: left as they were
      {"2512", "-1-1-1-1-1-1", true, 2612, {-1, -1, -1, -1, -1, -1}},
      {"abc", "000000000000", false, 100, {0, 3, 9, 10, 4, 0}},
      {"3100", "000000000000", false, 100, {0, 3, 9, 10, 4, 0}},  // no category 30
      {"2901", "000200000000", true, 2901, {0, 2, 0, 0, 0, 0}},   // a quality level is a position
      {"115", "000000000000", false, 100, {0, 3, 9, 10, 4, 0}},   // category 0 has 15 presets
      {"100", "0003", false, 100, {0, 3, 9, 10, 4, 0}},           // too short
      {"100", "0-0310100904", false, 100, {0, 3, 9, 10, 4, 0}},   // not pairs
  };
  for (const auto& c : cases) {
    // Each case starts from preset 100, and the row is deleted afterwards, so cases do not see one
    // another's rows.
    f.SelectPreset(100);
    const int row = f.AddJob("/v/a.avi");
    SetJobCell(f.form, row, jcPresetNumber, c.presetNumber);
    SetJobCell(f.form, row, jcOptionIndexes, c.indexes);
    EXPECT_EQ(f.form.RestoreRowChoices(row), c.restored) << c.presetNumber << " " << c.indexes;
    EXPECT_EQ(f.form.CurrentPresetKey(), c.key) << c.presetNumber;
    std::vector<int> positions;
    for (const TChooser ch : catalogue::kChooserFillOrder)
      positions.push_back(f.form.Chooser(ch).ItemIndex());
    EXPECT_EQ(positions, c.positions) << c.presetNumber << " " << c.indexes;
    f.form.jobList.Delete(row);
  }
}

TEST(Presets, PuttingARowsChoicesBackLeavesTheRowAsItWas) {
  // Preset 101's own video bit rate (816000) differs from its chooser's default entry (768 kbps); a row
  // added with the chooser's keeps it when its choices are put back through a preset change.
  StartedWindow f;
  f.SelectPreset(100);
  const int row = f.AddJob("/v/a.avi");
  SetJobCell(f.form, row, jcOutputFile, "a.mp4");
  SetJobCell(f.form, row, jcPresetNumber, "101");
  SetJobCell(f.form, row, jcOptionIndexes, "000310000904");
  SetJobCell(f.form, row, jcVideoBitrate, "768000");
  SetJobCell(f.form, row, jcFrameRate, "25.00");
  // The whole row is captured so any cell the restore rewrites would show. The video bit rate must
  // stay 768000, not become preset 101's own 816000.
  const std::vector<std::string> before = JobRow(f.form.Jobs[static_cast<size_t>(row)]);
  // The row is selected, so the preset-change handlers that run during the restore do write to it.
  f.form.jobList.SetSelected(row);
  ASSERT_TRUE(f.form.RestoreRowChoices(row));
  EXPECT_EQ(f.form.CurrentPresetKey(), 101);
  EXPECT_EQ(JobRow(f.form.Jobs[static_cast<size_t>(row)]), before);
}

}  // namespace
}  // namespace app
