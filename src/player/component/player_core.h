#pragma once
// TPlayerCore: the private state of a TCustomPlayer, shared by the player's methods (caller's thread),
// its play thread (event loop and display), its event thread and the playback engine's threads. Only
// the player's own files include it; media_player.h shows nothing of it but its name.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/manual_reset_event.h"
#include "player/component/event_loop_lock.h"
#include "player/component/media_player.h"
#include "player/component/play_event_queue.h"
#include "player/component/player_host.h"
#include "player/output/rgb_convert.h"
#include "player/output/video_sink.h"
#include "player/playback/playback_host.h"
#include "player/playback/video_state.h"
#include "player/types/player_types.h"

namespace player {

// The part the engine shares (TPlaybackShared: volume, seek and picture events, the wake-up, ...) is the
// base; the rest belongs to the player's methods and threads.
class TPlayerCore : public TPlaybackShared {
 public:
  explicit TPlayerCore(TCustomPlayer& player) : FHost(player) {}

  // The engine's way back to the player.
  TPlayerHost FHost;

  // -- Set by the caller's thread; read by the engine through the host.
  std::atomic<float> FAspectRatio{0};
  std::atomic<TShowAudio> FShowAudio{TShowAudio::saWave};
  VideoSink* FScreenHandle = nullptr;  // the caller's thread sets it before the threads start

  // -- Texts; guarded by FTextLock.
  mutable std::mutex FTextLock;
  std::string FFormat, FVideoFilters, FFileName, FLastErrMsg;
  const AVInputFormat* FInputFormat = nullptr;

  // -- The playback engine of the open file; guarded by FStateLock, null while nothing is open.
  mutable std::mutex FStateLock;
  std::shared_ptr<TVideoState> FVideoState;

  // -- Shared by the engine's threads and the caller's thread.
  std::atomic<int64_t> FLastPTS{kNoPTS};
  std::atomic<int64_t> FCurrentPTS{-1};
  std::atomic<bool> FPlaying{false};
  std::atomic<TPlayState> FState{TPlayState::psStop};
  std::atomic<int64_t> FOpenTime{0};
  // Held by the event loop while it handles one event, by SwitchStream and by Stop's fallback (which
  // waits for it a bounded time).
  TEventLoopLock FDataLock;
  // Set through Signal (TPlaybackShared) when the play thread has ended.
  base::ManualResetEvent FStopEvent{true};
  TPlayEvent FPlayEvent;
  std::atomic<int64_t> FEventPTS{0};
  std::atomic<TPlayState> FEventState{TPlayState::psStop};

  // -- The event loop's queue; the play thread consumes it. Guarded by FLoopLock.
  std::mutex FLoopLock;
  std::condition_variable FLoopCond;
  std::vector<TLoopEvent> FLoopEvents;

  // -- The player's own threads; started by Open, joined by Stop (caller's thread).
  std::thread FPlayThread, FEventThread;
  std::atomic<bool> FEventThreadDone{true};
  std::atomic<int> FDeliveringEvent{0};  // event handlers running on the main thread right now
  std::atomic<bool> FSDLStarted{false};

  // -- Picture conversion for CurrentFrame (caller's thread); FHookLock guards Open's reset of the hook's
  // (TPlaybackShared::FHookContext).
  TRGBConvertContext FRGBContext;
  std::mutex FHookLock;
};

}  // namespace player
