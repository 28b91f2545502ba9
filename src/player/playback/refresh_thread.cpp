// The refresh thread paces the event loop: it queues a refresh when the next picture is due (or, while
// audio is drawn or plays alone, at the drawing rate) and sleeps until then. A queued picture, a
// handled refresh, pause, seek and stop wake it early; with nothing to show it sleeps until woken.
#include <algorithm>
#include <cmath>

#include "player/playback/video_state.h"

namespace player {
namespace {

using Clock = std::chrono::steady_clock;

// Audio without pictures: how often the position is checked when nothing is drawn.
constexpr std::chrono::milliseconds kAudioPositionPeriod{5};

}  // namespace

Clock::time_point TVideoState::NextRefreshTime(Clock::time_point last) {
  const auto now = Clock::now();
  auto next = Clock::time_point::max();
  if (FAudioOpen && !FPaused && (FShowAudio != TShowAudio::saNone || !FVideoOpen)) {
    const auto period = FShowAudio != TShowAudio::saNone
                            ? std::chrono::milliseconds(std::max<int>(FSettings.RDFTSpeed, 1))
                            : kAudioPositionPeriod;
    next = last + period;
  }
  if (FVideoOpen) {
    std::lock_guard lock(FPictQMutex);
    if (FPictQSize > 0) {
      const double wait = std::max(HeadTarget() - NowSeconds(), 0.0);
      next = std::min(next, now + std::chrono::microseconds(std::llround(wait * 1e6)));
    }
  }
  return next;
}

void TVideoState::RefreshThread() {
  const auto woken = [this] { return FAbortRequest || FRefreshNudge.exchange(false); };
  Clock::time_point last{};  // when the last refresh was queued
  while (!FAbortRequest) {
    auto next = FRefresh ? Clock::time_point::max() : NextRefreshTime(last);
    if (const auto now = Clock::now(); next <= now) {
      // One refresh at a time: the event loop wakes us when it has handled this one.
      if (!FRefresh.exchange(true)) FHost.PushLoopEvent({TLoopEventKind::leRefresh});
      last = now;
      next = Clock::time_point::max();
    }
    if (next == Clock::time_point::max())
      FRefreshWake.Wait(woken);
    else
      FRefreshWake.WaitUntil(next, woken);
  }
}

}  // namespace player
