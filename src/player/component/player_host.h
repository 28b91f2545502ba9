/*
 * Adapts a TCustomPlayer to the engine's TPlaybackHost interface by holding a reference to it.
 * TPlayerCore's FHost member is owned by that same player, so the player outlives the host.
 */
#pragma once
// TPlayerHost: the playback engine's view of the TCustomPlayer it plays for (TPlaybackHost).
#include "player/playback/playback_host.h"

namespace player {

class TCustomPlayer;

class TPlayerHost final : public TPlaybackHost {
 public:
  explicit TPlayerHost(TCustomPlayer& player) : FPlayer(player) {}

  void PushLoopEvent(TLoopEvent ev) override;
  void PostState(TPlayState state) override;
  void ReportError(const std::string& msg) override;
  void CheckPosition(TVideoState& is) override;
  VideoSink* ScreenHandle() const override;
  float AspectRatio() const override;
  std::string VideoFilters() const override;
  bool HasHook() const override;
  void CallHook(TBitmap& bitmap, int64_t pts) override;
  const void* LogSender() const override;

 private:
  // Not owned, and bound once in the constructor.
  TCustomPlayer& FPlayer;
};

}  // namespace player
