// The built-in libx264 presets read from their data file: the same 36 rows, in the same lookup order,
// with the same values as when they were written into the source. The expectations were captured from
// that earlier table; the digest covers every name and value byte.
#include <gtest/gtest.h>

#include <cstdint>
#include <string_view>

#include "engine/ffmpeg/options/x264_presets.h"

namespace {

// FNV-1a over each text followed by a zero byte.
uint64_t Digest(std::span<const engine::TOptionsPreset> APresets) {
  // Starts from the 64-bit FNV-1a offset basis. The captured digest in the next test depends on
  // this exact start value and on the prime, so changing either one breaks that comparison.
  uint64_t hash = 14695981039346656037ull;
  auto add = [&](std::string_view AText) {
    for (const unsigned char c : AText) hash = (hash ^ c) * 1099511628211ull;
    // The extra multiply is what hashing a zero byte does, since hash ^ 0 leaves hash unchanged.
    // It separates the texts, so a name "ab" followed by "c" does not hash the same as "a"
    // followed by "bc".
    hash *= 1099511628211ull;
  };
  for (const engine::TOptionsPreset& preset : APresets) {
    add(preset.Name);
    add(preset.Value);
  }
  return hash;
}

// Counts newline bytes, which equals the number of option lines when every line ends in one. For
// example, "flags2=-dct8x8\n" gives 1, as expected for libx264-main; a last line without its
// newline would not be counted.
int Lines(std::string_view AValue) {
  int count = 0;
  for (const char c : AValue) count += c == '\n';
  return count;
}

TEST(X264Presets, NamesOrderAndLineCountsAreAsBefore) {
  const struct {
    const char* Name;
    int Lines;
  } expected[] = {
      {"libx264-baseline", 4},
      {"libx264-default", 22},
      {"libx264-fast", 22},
      {"libx264-fast_firstpass", 22},
      {"libx264-faster", 22},
      {"libx264-faster_firstpass", 22},
      {"libx264-fastfirstpass", 22},
      {"libx264-hq", 22},
      {"libx264-ipod320", 7},
      {"libx264-ipod640", 8},
      {"libx264-lossless_fast", 17},
      {"libx264-lossless_max", 17},
      {"libx264-lossless_medium", 17},
      {"libx264-lossless_slow", 17},
      {"libx264-lossless_slower", 17},
      {"libx264-lossless_ultrafast", 16},
      {"libx264-main", 1},
      {"libx264-max", 22},
      {"libx264-medium", 22},
      {"libx264-medium_firstpass", 22},
      {"libx264-normal", 22},
      {"libx264-placebo", 22},
      {"libx264-placebo_firstpass", 22},
      {"libx264-slow", 22},
      {"libx264-slow_firstpass", 22},
      {"libx264-slower", 22},
      {"libx264-slower_firstpass", 22},
      {"libx264-slowfirstpass", 22},
      {"libx264-superfast", 22},
      {"libx264-superfast_firstpass", 22},
      {"libx264-ultrafast", 22},
      {"libx264-ultrafast_firstpass", 22},
      {"libx264-veryfast", 22},
      {"libx264-veryfast_firstpass", 22},
      {"libx264-veryslow", 22},
      {"libx264-veryslow_firstpass", 22},
  };
  const std::span<const engine::TOptionsPreset> presets = engine::BuiltinPresets();
  // This is asserted rather than expected because the loop indexes the 36-entry expected table by
  // preset index, and a longer table would read past its end.
  ASSERT_EQ(presets.size(), 36u);
  for (size_t i = 0; i < presets.size(); ++i) {
    EXPECT_STREQ(presets[i].Name, expected[i].Name);
    EXPECT_EQ(Lines(presets[i].Value), expected[i].Lines) << expected[i].Name;
  }
  // Catches changes the line counts miss, such as one altered digit. The hash depends on byte
  // order, so two swapped rows change it as well.
  EXPECT_EQ(Digest(presets), 0x600a6649be458975ull) << "a name or value differs from the earlier table";
}

TEST(X264Presets, FullValuesAreAsBefore) {
  const struct {
    const char* Name;
    const char* Value;
  } expected[] = {
      {"libx264-baseline", "coder=0\nbf=0\nflags2=-wpred-dct8x8\nwpredp=0\n"},
      {"libx264-main", "flags2=-dct8x8\n"},
      {"libx264-ipod640",
       "coder=0\nbf=0\nrefs=1\nflags2=-wpred-dct8x8\nlevel=30\nmaxrate=10000000\nbufsize=10000000\n"
       "wpredp=0\n"},
      {"libx264-lossless_max",
       "coder=1\nflags=+loop\ncmp=+chroma\npartitions=+parti8x8+parti4x4+partp8x8+partp4x4+partb8x8\n"
       "me_method=esa\nsubq=8\nme_range=32\ng=250\nkeyint_min=25\nsc_threshold=40\nb_strategy=1\n"
       "refs=16\ndirectpred=3\ntrellis=2\nflags2=+mixed_refs+dct8x8\nwpredp=0\ncqp=0\n"},
  };
  for (const auto& e : expected) {
    // Scans every preset without stopping, so if a name appears twice, the last one is the one
    // checked.
    const engine::TOptionsPreset* found = nullptr;
    for (const engine::TOptionsPreset& preset : engine::BuiltinPresets())
      if (std::string_view(preset.Name) == e.Name) found = &preset;
    // Ends this test before the null pointer would be dereferenced on the next line.
    ASSERT_NE(found, nullptr) << e.Name;
    EXPECT_STREQ(found->Value, e.Value) << e.Name;
  }
}

}  // namespace
