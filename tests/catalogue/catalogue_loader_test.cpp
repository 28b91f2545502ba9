// Reading the data files: a small catalogue of its own, and every kind of malformed row it must refuse.
#include <gtest/gtest.h>

#include <stdexcept>

#include "catalogue/tables.h"

namespace catalogue::detail {
namespace {

// Holds one minimal valid text per data file, in the order BuildTables takes them. Each malformed
// case replaces exactly one member, so any error can come only from that file.
struct Texts {
  std::string Categories = "# index\tcode\ticon\tcaption\n0\t0\t40\t经典视频\n";
  std::string Presets = "100\tA(*.avi)\t甲\n101\tB(*.mp4)\t乙\n";
  // The single combination row for key 100. Its settings column becomes DisableVideo, TargetType,
  // NormType and NameExt. Its last column names 101 as a key sharing this row.
  std::string Defaults =
      "100\t.avi\tmpeg4\tXVID\tlibmp3lame\t2\t-\t816000\t25\t44100\t128000\t-\tvideo off; target dvd, norm "
      "PAL; "
      "name ext .mpg\t101\n";
  // Key 101's own frame size, video bit rate and audio bit rate, which replace the shared row's
  // values for 101 only.
  std::string DefaultsOwn = "101\t640*480\t528000\t64000\n";
  // The fourth column is a free-text reason. Only the field and value change the table, here
  // FileExt of key 101.
  std::string Corrections = "101\tFileExt\t.mp4\tthe title promises MP4\n";
  std::string ValueLists =
      "R1\t保持原分辨率\t640*480\nVB1\t528 kbps\t816 kbps\nFR1\t25.00\nAB1\t64 kbps\t128 kbps\nSR1\t44100\n"
      "AS1\t保持原视频模式\n";
  // One row of list and position pairs for key 100. Its last column makes 101 share the same
  // lists; the test below expects AudioOnly on both 100 and 101.
  std::string Choices = "100 *\tR1 0\tVB1 1\tFR1 0\tAB1 1\tSR1 0\tAS1 0\t101\n";
  // Key 101's own default positions, one per chooser in the same column order. The 1 in the size
  // column selects "640*480" in R1.
  std::string ChoicesOwn = "101\t1\t0\t0\t0\t0\t0\n";
  // Options are separated by runs of whitespace: the two spaces still yield exactly two options.
  std::string EncoderSettings = "101\tall streams, high bit depth\tpreset=medium  movflags=+faststart\n";

  // BuildTables throws std::runtime_error on malformed text, as the malformed-data test relies on.
  TTables build() const {
    return BuildTables({Categories, Presets, Defaults, DefaultsOwn, Corrections, ValueLists, Choices,
                        ChoicesOwn, EncoderSettings});
  }
};

TEST(CatalogueLoader, SharingKeysTakeTheRowAndTheirOwnValues) {
  const TTables t = Texts().build();
  ASSERT_EQ(t.Presets.size(), 2u);
  EXPECT_EQ(t.Presets[1].Title, "B(*.mp4)");
  EXPECT_EQ(t.Presets[1].Icon, 1);
  // Both presets carry code 0, so category code 0's range covers both rows of Presets.
  EXPECT_EQ(t.CodeRange[0], (std::pair<size_t, size_t>{0, 2}));
  ASSERT_EQ(t.Defaults.size(), 2u);
  const TPresetDefaults& row = t.Defaults[0];
  EXPECT_EQ(row.Key, 100);
  EXPECT_EQ(row.FileExt, ".avi");
  EXPECT_EQ(row.VideoTag, "XVID");
  EXPECT_TRUE(row.DisableVideo);
  EXPECT_EQ(row.TargetType, "dvd");
  EXPECT_EQ(row.NormType, "PAL");
  EXPECT_EQ(row.NameExt, ".mpg");
  const TPresetDefaults& shared = t.Defaults[1];
  EXPECT_EQ(shared.Key, 101);
  // 101 has no row of its own in defaults.tsv. VideoTag comes from 100's row because 101 is listed
  // in that row's sharing column.
  EXPECT_EQ(shared.VideoTag, "XVID");
  EXPECT_EQ(shared.FrameSize, "640*480");
  EXPECT_EQ(shared.VideoBitrate, 528000);
  EXPECT_EQ(shared.AudioBitrate, 64000);
  // Corrections are applied after sharing, so the corrected ".mp4" replaces the ".avi" inherited
  // from 100.
  EXPECT_EQ(shared.FileExt, ".mp4");  // corrected
  // Counts rows, not keys: one row served both 100 and 101.
  EXPECT_EQ(t.CombinationRows, 1);
  ASSERT_EQ(t.Choices.size(), 2u);
  EXPECT_TRUE(t.Choices[0].AudioOnly);
  EXPECT_TRUE(t.Choices[1].AudioOnly);
  EXPECT_EQ(t.Choices[0].Choices[1].Default, 1);
  // 101's size default is 1 from choices_own, not the 0 that key 100 has in its shared row.
  EXPECT_EQ(t.Choices[1].Choices[0].Default, 1);
  EXPECT_EQ(t.Choices[1].Choices[0].List->Entries[1], "640*480");
  EXPECT_EQ(t.ChoiceRows, 1);
  ASSERT_EQ(t.EncoderSettings.size(), 1u);
  EXPECT_EQ(t.EncoderSettings[0].Key, 101);
  EXPECT_EQ(t.EncoderSettings[0].Options, (std::vector<std::string>{"preset=medium", "movflags=+faststart"}));
  EXPECT_TRUE(t.EncoderSettings[0].AllStreams);
  EXPECT_TRUE(t.EncoderSettings[0].KeepHighBitDepth);
}

// Each case swaps in one broken file text and expects a runtime_error whose message contains the
// given fragment. Where a fragment starts with "file:line", it pins down which file and which line
// the loader blamed.
TEST(CatalogueLoader, MalformedDataIsRefusedWithFileAndLine) {
  struct Case {
    // Member pointer naming which Texts field the case overwrites.
    std::string Texts::*file;
    std::string text;
    const char* error;
  };
  // Some errors name a different file than the one emptied. An empty DefaultsOwn is reported at
  // defaults.tsv:1, because the sharing key 101 is found there without its own values. An empty
  // ChoicesOwn is likewise reported at choices.tsv:1.
  const Case cases[] = {
      {&Texts::Categories, "1\t0\t40\t经典视频\n",
       "categories.tsv:1: categories must be listed in chooser order"},
      {&Texts::Categories, "0\t30\t40\tX\n", "categories.tsv:1: category code out of range"},
      {&Texts::Presets, "101\tB\t乙\n100\tA\t甲\n", "presets.tsv:2: keys must ascend"},
      {&Texts::Presets, "1x0\tA\t甲\n", "presets.tsv:1: not a number: '1x0'"},
      {&Texts::Presets, "100\tA\n", "presets.tsv:1: expected 3 fields, found 2"},
      {&Texts::Defaults, "100\t.avi\n", "defaults.tsv:1: expected 14 fields"},
      {&Texts::Defaults, "100\t.avi\t-\t-\t-\t2\t-\t816000\t25\t44100\t128000\t-\tvideo of\t101\n",
       "defaults.tsv:1: unknown setting 'video of'"},
      {&Texts::Defaults, "100\t.avi\t-\t-\t-\t2\t-\t816000\t25\t44100\t128000\t-\ttarget dvd\t101\n",
       "defaults.tsv:1: expected 'target X, norm Y'"},
      {&Texts::Defaults,
       "100\t.avi\t-\t-\t-\t2\t-\t816000\t25\t44100\t128000\t-\t-\t101\n"
       "101\t.avi\t-\t-\t-\t2\t-\t816000\t25\t44100\t128000\t-\t-\t-\n",
       "defaults.tsv:2: key 101 given twice"},
      {&Texts::DefaultsOwn, "",
       "defaults.tsv:1: key 101 has no frame size and bit rates in defaults_own.tsv"},
      {&Texts::DefaultsOwn, "101\t-\t1\t1\n102\t-\t1\t1\n",
       "defaults_own.tsv:2: key 102 shares no combination row"},
      {&Texts::Corrections, "101\tAudioSampleRate\t8000\twhy\n",
       "corrections.tsv:1: field 'AudioSampleRate' cannot"},
      {&Texts::Corrections, "999\tFileExt\t.avi\twhy\n", "corrections.tsv:1: no defaults for key 999"},
      {&Texts::ValueLists, "X1\ta\n", "value_lists.tsv:1: unknown list identifier 'X1'"},
      {&Texts::ValueLists, "R\ta\n", "unknown list identifier 'R'"},
      {&Texts::ValueLists, "R1\ta\nR1\tb\n", "value_lists.tsv:2: list 'R1' given twice"},
      {&Texts::ValueLists, "R1\n", "value_lists.tsv:1: a list needs an identifier and entries"},
      {&Texts::ValueLists, "Q\ta\n", "unknown list identifier 'Q'"},
      {&Texts::ValueLists, "Q-1\ta\n", "unknown list identifier 'Q-1'"},
      {&Texts::EncoderSettings, "101\tall\t-\n", "encoder_settings.tsv:1: unknown flag 'all'"},
      {&Texts::EncoderSettings, "101\t-\tpreset\n", "encoder_settings.tsv:1: expected 'name=value'"},
      {&Texts::EncoderSettings, "101\t-\t=x\n", "expected 'name=value', found '=x'"},
      {&Texts::EncoderSettings, "101\t-\tcrf=\n", "expected 'name=value', found 'crf='"},
      {&Texts::EncoderSettings, "102\t-\t-\n", "encoder_settings.tsv:1: no preset with key 102"},
      {&Texts::EncoderSettings, "101\t-\t-\n100\t-\t-\n", "encoder_settings.tsv:2: keys must ascend"},
      {&Texts::EncoderSettings, "101\t-\n", "encoder_settings.tsv:1: expected 3 fields"},
      {&Texts::Choices, "100\tVB1 0\tVB1 1\tFR1 0\tAB1 1\tSR1 0\tAS1 0\t101\n",
       "list 'VB1' is in the wrong column"},
      {&Texts::Choices, "100\tR9 0\tVB1 1\tFR1 0\tAB1 1\tSR1 0\tAS1 0\t101\n", "unknown list 'R9'"},
      {&Texts::Choices, "100\tR1\tVB1 1\tFR1 0\tAB1 1\tSR1 0\tAS1 0\t101\n", "expected 'LIST POSITION'"},
      {&Texts::Choices, "100\tR1 0\tVB1 2\tFR1 0\tAB1 1\tSR1 0\tAS1 0\t101\n",
       "choices.tsv:1: key 100: position 2 is outside list VB1"},
      {&Texts::ChoicesOwn, "101\t2\t0\t0\t0\t0\t0\n",
       "choices_own.tsv:1: key 101: position 2 is outside list R1"},
      {&Texts::ChoicesOwn, "101\t-1\t0\t0\t0\t0\t0\n", "position -1 is outside list R1"},
      {&Texts::ChoicesOwn, "", "choices.tsv:1: key 101 has no default positions in choices_own.tsv"},
      {&Texts::ChoicesOwn, "101\t1\t0\t0\t0\t0\t0\n101\t1\t0\t0\t0\t0\t0\n",
       "choices_own.tsv:2: key 101 given twice"},
  };
  for (const Case& c : cases) {
    Texts texts;
    // Overwrites only the chosen file's text; the other eight keep their valid defaults.
    texts.*c.file = c.text;
    try {
      texts.build();
      // Reaching this line means BuildTables accepted text it should refuse.
      ADD_FAILURE() << "accepted: " << c.text;
    } catch (const std::runtime_error& e) {
      // A substring match, so fragments may stop before the tail of the message, such as the found
      // count in "expected 14 fields".
      EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos)
          << e.what() << "\nexpected: " << c.error;
    }
  }
}

}  // namespace
}  // namespace catalogue::detail
