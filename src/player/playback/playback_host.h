#pragma once
// What the playback engine needs from the player it plays for, and what the two share. The engine calls
// down into its own parts and the output sinks; towards the player it calls only TPlaybackHost, which
// the component implements (component/player_host.h).
#include <atomic>
#include <cstdint>
#include <string>

#include "base/manual_reset_event.h"
#include "base/wakeup.h"
#include "player/output/rgb_convert.h"
#include "player/types/player_types.h"

namespace player {

class TVideoState;
class VideoSink;

// One event for the play thread's loop.
enum class TLoopEventKind { leQuit, leAlloc, leRefresh, leRedisplay, leExpose, leResize, leCheckPosition };
struct TLoopEvent {
  TLoopEventKind Kind;
  int Width = 0, Height = 0;  // leResize
};

class TPlaybackHost {
 public:
  virtual ~TPlaybackHost() = default;
  // Queues work for the play thread's event loop (any engine thread).
  virtual void PushLoopEvent(TLoopEvent ev) = 0;
  // Reports a state change to the player's events (psPause once opening paused has its picture).
  virtual void PostState(TPlayState state) = 0;
  // Keeps the message as the player's LastErrMsg and logs it.
  virtual void ReportError(const std::string& msg) = 0;
  // Position, end and play-time checks after a picture is shown (play thread).
  virtual void CheckPosition(TVideoState& is) = 0;
  // Where pictures go (null: decoded but not shown).
  virtual VideoSink* ScreenHandle() const = 0;
  virtual float AspectRatio() const = 0;
  virtual std::string VideoFilters() const = 0;
  // The hook handler (OnHook): whether one is assigned, and calling it (video thread; it may throw).
  virtual bool HasHook() const = 0;
  virtual void CallHook(TBitmap& bitmap, int64_t pts) = 0;
  // The sender the engine's log lines carry: the player itself.
  virtual const void* LogSender() const = 0;
};

// The state the player's methods (caller's thread) and the engine's threads share while a file plays.
struct TPlaybackShared {
  // -- Set by the caller's thread; read by the audio callback.
  std::atomic<int> FAudioVolume{128};
  std::atomic<bool> FMute{false};
  std::atomic<int64_t> FAudioCallbackTime{0};  // av_gettime_relative() of the last audio callback
  std::atomic<bool> FStepping{false};
  std::atomic<bool> FSeeking{false};
  base::ManualResetEvent FSeekEvent{true}, FPictEvent{true};
  // The caller's waits off the main thread (opening, stopping, seeking, pausing) sleep here: set the
  // events above through Signal, and notify it after any other change such a wait looks at.
  base::TWakeup FWake;
  void Signal(base::ManualResetEvent& event) {
    event.set();
    FWake.Notify();
  }
  // The hook's picture conversion (video thread; Open resets it under the player's hook lock).
  TRGBConvertContext FHookContext;
};

}  // namespace player
