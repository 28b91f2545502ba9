/*
 * FMutex serialises the callback's writes with reads from any thread.
 */
#include "player/output/audio_clock.h"

#include <algorithm>
#include <cmath>

namespace player {

void TAudioClock::Handed(double start, double end, double startsAt) {
  std::lock_guard lock(FMutex);
  // After ForgetUntilFlush, blocks from before the seek are ignored until Flushed.
  if (FAwaitingFlush) return;
  FKnown = true;
  FStart = start;
  FEnd = std::max(start, end);
  FStartsAt = startsAt;
}

void TAudioClock::Forget() {
  std::lock_guard lock(FMutex);
  FKnown = false;
  FAwaitingFlush = false;
}

void TAudioClock::ForgetUntilFlush() {
  std::lock_guard lock(FMutex);
  FKnown = false;
  FAwaitingFlush = true;
}

void TAudioClock::Flushed() {
  std::lock_guard lock(FMutex);
  FAwaitingFlush = false;
}

double TAudioClock::At(double now) const {
  std::lock_guard lock(FMutex);
  if (!FKnown) return NAN;
  // Block 10.0 to 10.02 s handed at wall 5.0: at 5.01 it gives 10.01, at 5.05 it holds at 10.02,
  // and before 5.0 it gives 10.0.
  return std::min(FEnd, FStart + std::max(now - FStartsAt, 0.0));
}

}  // namespace player
