/*
 * Each TPlaybackHost call is forwarded to the TCustomPlayer given at construction, so the engine
 * reaches the player's private members only through this friend.
 */
#include "player/component/player_host.h"

#include "player/component/media_player.h"

namespace player {

void TPlayerHost::PushLoopEvent(TLoopEvent ev) { FPlayer.PushLoopEvent(ev); }
void TPlayerHost::PostState(TPlayState state) { FPlayer.PostState(state); }
void TPlayerHost::ReportError(const std::string& msg) { FPlayer.ReportError(msg, true); }
void TPlayerHost::CheckPosition(TVideoState& is) { FPlayer.CheckPosition(is); }
VideoSink* TPlayerHost::ScreenHandle() const { return FPlayer.ScreenHandle(); }
float TPlayerHost::AspectRatio() const { return FPlayer.AspectRatio(); }
std::string TPlayerHost::VideoFilters() const { return FPlayer.VideoFilters(); }
// CallHook calls OnHook without checking it first; HasHook is the test for whether a handler is
// assigned.
bool TPlayerHost::HasHook() const { return static_cast<bool>(FPlayer.OnHook); }
void TPlayerHost::CallHook(TBitmap& bitmap, int64_t pts) { FPlayer.OnHook(&FPlayer, bitmap, pts); }
const void* TPlayerHost::LogSender() const { return &FPlayer; }

}  // namespace player
