#include "player/output/audio_clock.h"

#include <algorithm>
#include <cmath>

namespace player {

void TAudioClock::Handed(double start, double end, double startsAt) {
  std::lock_guard lock(mutex_);
  if (awaitingFlush_) return;
  known_ = true;
  start_ = start;
  end_ = std::max(start, end);
  startsAt_ = startsAt;
}

void TAudioClock::Forget() {
  std::lock_guard lock(mutex_);
  known_ = false;
  awaitingFlush_ = false;
}

void TAudioClock::ForgetUntilFlush() {
  std::lock_guard lock(mutex_);
  known_ = false;
  awaitingFlush_ = true;
}

void TAudioClock::Flushed() {
  std::lock_guard lock(mutex_);
  awaitingFlush_ = false;
}

double TAudioClock::At(double now) const {
  std::lock_guard lock(mutex_);
  if (!known_) return NAN;
  return std::min(end_, start_ + std::max(now - startsAt_, 0.0));
}

}  // namespace player
