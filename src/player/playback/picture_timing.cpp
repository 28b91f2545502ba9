// When each picture is shown. A picture is timed when it reaches the head of the queue, which is right
// after the one before it was shown (or when it is queued into an empty queue): then the clocks say
// where playback really is, not where it was when the picture was decoded.
#include <algorithm>
#include <cmath>

#include "player/playback/video_state.h"

namespace player {

// The sound has ended before the pictures, or pauses for longer than the reader reads ahead: its clock
// stands still. (An empty queue while the reader still reads is a late read: the pictures wait then.)
bool TVideoState::SoundPlayedOut() const {
  return (FInputEnded || FNoSoundAhead) && FAudioQ.NbPackets() == 0 && FAudioBufSilence;
}

// The clock the pictures follow; NaN when they keep their own pace.
double TVideoState::VideoMasterClock(double now) {
  switch (FAVSyncType) {
    case Tav_sync_type::AV_SYNC_AUDIO_MASTER:
      return FAudioOpen && !SoundPlayedOut() ? FAudioHeard.At(now) : NAN;
    case Tav_sync_type::AV_SYNC_EXTERNAL_CLOCK:
      return GetExternalClock();
    default:
      return NAN;  // the pictures are the master: they keep their own pace
  }
}

double TVideoState::HeadTarget() {
  TVideoPicture& vp = FPictQ[FPictQRIndex];
  if (vp.Timed) return vp.Target;
  vp.Target = TargetFor(vp.PTS);
  vp.Timed = true;
  return vp.Target;
}

// The stream's own pace (the time between stamps), pulled onto the master clock: a picture is due when
// the sound reaches its stamp. While paused (opening paused, a step, a seek) the pictures let through
// keep the pace alone: the clocks stand still. It is held back by one picture's time at most, so a master
// clock that has not yet moved on after a seek or a stall cannot freeze the pictures; a late one is due at
// once and the display drops it if the next is due too.
double TVideoState::TargetFor(double pts) {
  const double now = NowSeconds();
  double delay = pts - FFrameLastPTS;
  if (std::isnan(FFrameLastPTS)) {
    FFrameTimer = now - FFrameLastDelay;  // the first picture after opening or a seek starts the pace
    delay = FFrameLastDelay;
  } else if (delay <= 0 || delay >= 10.0) {
    delay = FFrameLastDelay;
  } else {
    FFrameLastDelay = delay;
  }
  FFrameLastPTS = pts;
  double target = FFrameTimer + delay;
  const double master = FPaused ? NAN : VideoMasterClock(now);
  if (!std::isnan(master) && std::fabs(pts - master) < AV_NOSYNC_THRESHOLD)
    target = std::min(now + (pts - master), target + delay);
  else if (target < now - AV_REBASE_THRESHOLD)
    target = now;  // a stall: going on from here beats racing through the pictures it held up
  FFrameTimer = target;
  return target;
}

// The picture at the head (due at `target`) is behind when the next one is already due: by the master
// clock when there is one, so that a stall of the whole process, which holds the sound too, drops
// nothing; else by the wall clock.
bool TVideoState::NextIsDue(const TVideoPicture& vp, double target, double now) {
  const double duration = DurationAfter(vp);
  const double master = VideoMasterClock(now);
  if (!std::isnan(master) && std::fabs(vp.PTS - master) < AV_NOSYNC_THRESHOLD)
    return master > vp.PTS + duration;
  return now > target + duration;
}

// How long a picture stays on screen: until the next one queued is due by the stamps, else one frame.
double TVideoState::DurationAfter(const TVideoPicture& vp) const {
  if (FPictQSize > 1) {
    const double d = FPictQ[(FPictQRIndex + 1) % VIDEO_PICTURE_QUEUE_SIZE].PTS - vp.PTS;
    if (d > 0 && d < 10.0) return d;
  } else if (const double d = FVideoClock - vp.PTS; d > 0 && d < 10.0) {
    return d;
  }
  return FFrameLastDelay;
}

}  // namespace player
