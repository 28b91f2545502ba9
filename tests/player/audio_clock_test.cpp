// The heard-sound clock: it runs with the wall clock through the block handed over, holds at the
// block's end when the next callback is late, holds through silence, and ignores the old position's
// blocks after a seek until the callback has met the seek's marker.
#include <gtest/gtest.h>

#include <cmath>

#include "player/output/audio_clock.h"

namespace player {
namespace {

TEST(AudioClock, RunsThroughTheBlockAndHoldsAtItsEnd) {
  TAudioClock clock;
  EXPECT_TRUE(std::isnan(clock.At(100.0)));  // nothing handed over yet
  clock.Handed(5.000, 5.023, 100.0);         // a 23 ms block starting to play at 100 s
  const struct {
    double now, heard;
  } cases[] = {
      {99.0, 5.000},     // before the block starts: its start
      {100.0, 5.000},    // as it starts
      {100.010, 5.010},  // runs with the wall clock
      {100.023, 5.023},  // the block's end
      {100.500, 5.023},  // a late callback: held at what was handed over, never guessed beyond
  };
  for (const auto& c : cases) EXPECT_NEAR(clock.At(c.now), c.heard, 1e-9) << "at " << c.now;

  clock.Handed(5.023, 5.023, 100.6);  // silence (paused or the sound ended): the position holds
  EXPECT_NEAR(clock.At(101.0), 5.023, 1e-9);
  clock.Handed(5.023, 5.046, 101.0);  // sound again, after silence in the same block
  EXPECT_NEAR(clock.At(101.005), 5.028, 1e-9);
}

TEST(AudioClock, ASeekForgetsThePositionUntilItsMarkerIsMet) {
  TAudioClock clock;
  clock.Handed(5.0, 5.023, 100.0);
  clock.ForgetUntilFlush();
  EXPECT_TRUE(std::isnan(clock.At(100.01)));
  clock.Handed(5.023, 5.046, 100.023);  // the old position, still in the callback's hands
  EXPECT_TRUE(std::isnan(clock.At(100.03)));
  clock.Flushed();
  clock.Handed(60.0, 60.023, 100.046);  // the new position
  EXPECT_NEAR(clock.At(100.056), 60.010, 1e-9);

  clock.Forget();  // a new stream: unknown until its first block, no marker needed
  EXPECT_TRUE(std::isnan(clock.At(100.06)));
  clock.Handed(0.0, 0.023, 101.0);
  EXPECT_NEAR(clock.At(101.0), 0.0, 1e-9);
}

}  // namespace
}  // namespace player
