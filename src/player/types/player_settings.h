#pragma once
// TPlayerSettings: the player's properties. The caller's thread sets them (most before Open); the
// playback engine reads them when a file is opened or while it plays, so each is atomic. TCustomPlayer
// publishes them as its own; the engine sees only this part of the player.
#include <atomic>
#include <cstdint>

#include "player/types/player_types.h"

namespace player {

struct TPlayerSettings {
  // -- Read when a file is opened (or by the engine while it plays).
  std::atomic<TAudioDriver> AudioDriver{TAudioDriver::adDefault};
  std::atomic<TVideoDriver> VideoDriver{TVideoDriver::vdDefault};  // recorded; pictures always go to the sink
  std::atomic<bool> Hook{false};
  std::atomic<bool> DisableAudio{false}, DisableVideo{false}, DisableDisplay{false};
  std::atomic<int> FrameWidth{0}, FrameHeight{0};
  std::atomic<int> ScreenWidth{0}, ScreenHeight{0};
  std::atomic<bool> TriggerEventInMainThread{true};
  std::atomic<bool> IsFullScreen{false};
  std::atomic<Tav_sync_type> AVSyncType{Tav_sync_type::AV_SYNC_AUDIO_MASTER};
  std::atomic<int> WorkaroundBugs{1}, DebugMV{0}, LowRes{0}, IDCTAlgo{0};
  std::atomic<bool> Fast{false}, GenPTS{false};
  std::atomic<int> ErrorRecognition{1}, ErrorConcealment{3};
  std::atomic<int> DecoderReorderPTS{-1};
  std::atomic<int> FrameDrop{1};
  std::atomic<int> RDFTSpeed{20};
  std::atomic<int> SwsFlags{kSwsBicubic};
  // -- Per play: reset when the engine closes.
  std::atomic<bool> VerticalFlip{false};
  std::atomic<TRepeatType> RepeatType{TRepeatType::rtStop};
  std::atomic<int64_t> PlayTime{kNoPTS};
  std::atomic<int64_t> StartTime{kNoPTS};
  std::atomic<int> WantedVideoStream{-1}, WantedAudioStream{-1}, WantedSubtitleStream{-1};
  std::atomic<int> SeekByBytes{-1};
};

}  // namespace player
