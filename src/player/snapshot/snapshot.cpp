#include "player/snapshot/snapshot.h"

#include "base/main_thread.h"
#include "player/component/media_player.h"
#include "player/output/memory_video_sink.h"

namespace player {

TSnapshotOutcome TakeSnapshot(const std::string& mediaFile, int64_t atMicroseconds, TPictureType type,
                              const std::string& folder, const std::function<bool()>& AStopRequested) {
  TSnapshotOutcome outcome;
  const auto stopRequested = [&] { return AStopRequested && AStopRequested(); };
  TMediaPlayer mp;
  TMemoryVideoSink sink;
  bool settled = false;
  mp.OnState = [&](TCustomPlayer*, TPlayState s) {
    if (s == TPlayState::psPause || s == TPlayState::psEnd || s == TPlayState::psStop) settled = true;
  };
  if (!mp.Open(mediaFile, &sink, true)) {
    outcome.ErrMsg = mp.LastErrMsg();
    return outcome;
  }
  if (mp.VideoStreamIndex() < 0) {
    mp.Stop(true);
    outcome.Result = TSnapshotResult::srNoVideo;
    return outcome;
  }
  // The first pictures of an opening paused, then the seek; a damaged file may never show two pictures,
  // so the wait also ends once the player has read all it can.
  // The end of the input is the read thread's news: the wait sleeps on the player's wake-up, which the
  // read thread notifies, as well as on the calls queued for this thread (the state events, a stop).
  base::MainThread::waitUntil(
      mp.StateWakeup(), [&] { return settled || mp.InputEnded() || stopRequested(); },
      std::chrono::seconds(20));
  if (!stopRequested()) mp.Seek(atMicroseconds, sfNone, true);
  const TBitmap picture = mp.CurrentFrame(outcome.PTS);
  mp.Stop(true);
  if (stopRequested()) {
    outcome.ErrMsg = "stopped";
    return outcome;
  }
  if (picture.Width <= 0 || outcome.PTS < 0) {
    outcome.ErrMsg = "no picture could be decoded from " + mediaFile;
    return outcome;
  }
  outcome.Width = picture.Width;
  outcome.Height = picture.Height;
  outcome.FileName = NextSnapshotName(folder, SnapshotBaseName(mediaFile), type);
  if (!SavePicture(picture, type, outcome.FileName, outcome.ErrMsg)) return outcome;
  outcome.Result = TSnapshotResult::srSaved;
  return outcome;
}

}  // namespace player
