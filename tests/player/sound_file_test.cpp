// The after-run chime: a WAV plays once without blocking; anything else is refused, and a second sound
// cuts the first.
#include <gtest/gtest.h>

#include <chrono>

#include "fixtures/media_fixtures.h"
#include "fixtures/temp_folder.h"
#include "player/output/sound_file.h"
#include "support/media_libraries.h"

namespace player {
namespace {

using namespace std::chrono_literals;

std::string ShortChime() {
  fixtures::ClipSpec spec;
  spec.name = "sound_chime.wav";
  spec.video_codec = "";
  spec.audio_codec = "pcm_s16le";
  spec.seconds = 0.3;
  spec.channels = 1;
  spec.sample_rate = 22050;
  return fixtures::MakeClip(spec);
}

TEST(SoundFile, PlaysAWavOnceAndRefusesEverythingElse) {
  ASSERT_TRUE(testsupport::LoadLibraries(media::kPlayerLibraries));
  fixtures::TempFolder dir;
  const struct {
    const char* what;
    std::string path;
    bool plays;
  } cases[] = {
      {"a short WAV", ShortChime(), true},
      {"a missing file", dir / "absent.wav", false},
      {"text named .wav", dir.write("text.wav", "RIFF but not really"), false},
      {"an AVI with video", fixtures::AviMpeg4Mp3(), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(PlaySoundFile(c.path), c.plays);
    EXPECT_TRUE(WaitSoundFinished(10s));
  }
}

TEST(SoundFile, ASecondSoundCutsTheFirst) {
  ASSERT_TRUE(testsupport::LoadLibraries(media::kPlayerLibraries));
  fixtures::ClipSpec spec;
  spec.name = "sound_long.wav";
  spec.video_codec = "";
  spec.audio_codec = "pcm_s16le";
  spec.seconds = 8;
  const std::string longSound = fixtures::MakeClip(spec);
  ASSERT_TRUE(PlaySoundFile(longSound));
  // The call returned while the sound still plays.
  EXPECT_FALSE(WaitSoundFinished(50ms));
  ASSERT_TRUE(PlaySoundFile(ShortChime()));
  // Only the short one is left to play: the long one was cut, not queued behind.
  EXPECT_TRUE(WaitSoundFinished(5s));
}

}  // namespace
}  // namespace player
