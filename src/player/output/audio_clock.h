#pragma once
// The position of the sound being heard. The audio callback hands the device one block at a time and
// the device plays it over the block's duration, so between two callbacks the position runs with the
// wall clock, from where the block's sound starts; it never runs past the end of what was handed over
// (a late callback holds it there rather than guessing). Written by the audio callback, read by any
// thread.
#include <mutex>

namespace player {

class TAudioClock {
 public:
  // A block handed over: its sound runs from `start` to `end` (stream seconds) and starts playing at
  // `startsAt` (wall-clock seconds). start == end: nothing audible was handed, the position holds.
  void Handed(double start, double end, double startsAt);
  // Unknown until the next block (a new stream).
  void Forget();
  // Unknown until the callback has met the seek's marker (Flushed): blocks of the old position that are
  // still being handed over do not count.
  void ForgetUntilFlush();
  void Flushed();
  // The position heard at `now` (wall-clock seconds); NaN while unknown.
  double At(double now) const;

 private:
  mutable std::mutex FMutex;
  bool FKnown = false;
  bool FAwaitingFlush = false;
  double FStart = 0, FEnd = 0, FStartsAt = 0;
};

}  // namespace player
