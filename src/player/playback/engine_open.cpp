// Engine life cycle: the state, waking its waiters, closing stream components, clocks and pausing.
#include <cmath>

#include "base/text.h"
#include "media/ff_logger.h"
#include "player/playback/video_state.h"
#include "player/playback/wait_util.h"

namespace player {

using media::TLogLevel;

// Converts the microseconds of av_gettime_relative to seconds, e.g. 2500000 gives 2.5; the clock
// is relative, so its readings only compare with each other.
double NowSeconds() { return static_cast<double>(av::av_gettime_relative()) / 1000000.0; }

TVideoState::TVideoState(TPlaybackHost& host, TPlayerSettings& settings, TPlaybackShared& shared,
                         const std::string& fileName, const AVInputFormat* fmt, bool openPaused)
    : FHost(host),
      FSettings(settings),
      FShared(shared),
      FLogSender(host.LogSender()),
      FInputFormat(fmt),
      FFileName(fileName) {
  // Every queue wakes FReaderWake when a decoder takes a packet, so a read thread waiting for room
  // or after failed reads rechecks at once.
  FAudioQ.NotifyOnTake(&FReaderWake);
  FVideoQ.NotifyOnTake(&FReaderWake);
  FSubtitleQ.NotifyOnTake(&FReaderWake);
  // Opening paused starts with the clocks frozen; FOpenPaused records that the first picture is
  // still awaited.
  if (openPaused) {
    FPaused = true;
    FOpenPaused = TOpenPause::opFirstPicture;
  }
  FAVSyncType = settings.AVSyncType;
  FAudioBuf1.assign(AUDIO_BUF_BYTES, 0);
  FAudioBuf2.assign(AUDIO_BUF_BYTES, 0);
  FAudioPkt.reset(av::av_packet_alloc());
  FAudioFrame.reset(av::av_frame_alloc());
  // GetExternalClock measures elapsed time from this reference.
  FExternalClockTime = av::av_gettime_relative();
}

TVideoState::~TVideoState() { Close(); }

// False when the thread cannot be created (std::system_error); ReadThread then never runs.
bool TVideoState::StartReadThread() {
  try {
    FParseTid = std::thread([this] { ReadThread(); });
  } catch (const std::system_error&) {
    return false;
  }
  return true;
}

// Changes no state: each wait point is notified so its waiter rechecks its predicate after a
// pause, seek or abort.
void TVideoState::WakeAll() {
  FGate.Notify();
  FReaderWake.Notify();
  NudgeRefresh();
  FShared.FWake.Notify();
}

void TVideoState::NudgeRefresh() {
  // The flag is set before the notify so a waiter reading it cannot miss the nudge.
  FRefreshNudge = true;
  FRefreshWake.Notify();
}

void TVideoState::SetPaused(bool on) {
  // Written before the wake so woken waiters, such as the read thread comparing FPaused with
  // FLastPaused, see the new value.
  FPaused = on;
  WakeAll();
}

void TVideoState::Close() {
  FAbortRequest = true;
  WakeAll();
  // Wakes a video thread waiting for room or an allocation; the read thread closes the components.
  {
    // Notifying under the mutex keeps a video thread between its check and its sleep from missing
    // the wake.
    std::lock_guard lock(FPictQMutex);
    FPictQCond.notify_all();
  }
  // The refresh thread first: the read thread's closing clears the stream fields it reads.
  if (FRefreshTid.joinable()) FRefreshTid.join();
  // The joins are guarded by joinable, so the destructor's second Close finds nothing left to
  // join.
  if (FParseTid.joinable()) FParseTid.join();
  std::lock_guard lock(FPictQMutex);
  for (auto& vp : FPictQ) {
    vp.Bmp.reset();
    vp.Allocated = false;
  }
}

void TVideoState::StreamComponentClose(int streamIndex) {
  // An out-of-range index does nothing.
  if (streamIndex < 0 || streamIndex >= static_cast<int>(FFormatContext->nb_streams)) return;
  AVStream* st = FFormatContext->streams[streamIndex];
  switch (st->codecpar->codec_type) {
    case AVMEDIA_TYPE_AUDIO:
      StopAudio();
      break;
    case AVMEDIA_TYPE_VIDEO:
      StopVideo();
      break;
    case AVMEDIA_TYPE_SUBTITLE:
      StopSubtitle();
      break;
    default:
      break;
  }
  // The stream's consumer has stopped before its packets are discarded and its decoder is reset.
  st->discard = AVDISCARD_ALL;
  ForgetStream(st->codecpar->codec_type);
}

// The device stops before the queue ends: the callback takes from it.
void TVideoState::StopAudio() {
  FAudioOpen = false;
  FAudioQ.Abort();
  // A read thread waiting for room in this queue rechecks now that it is aborted.
  FReaderWake.Notify();
  FAudioDevice.Close();
  FReformatCtx.reset();
  FAudioQ.End();
}

void TVideoState::StopVideo() {
  // Cleared first so GetMasterClock falls back to the audio clock from here on.
  FVideoOpen = false;
  FVideoQ.Abort();
  FGate.Notify();
  {
    std::lock_guard lock(FPictQMutex);
    FPictQCond.notify_all();
  }
  // Joined before the queue is emptied and the filter graph reset, since the video thread uses
  // both; the filter pointers belonged to that graph.
  if (FVideoTid.joinable()) FVideoTid.join();
  FVideoQ.End();
  FGraph.reset();
  FInVideoFilter = FOutVideoFilter = nullptr;
}

void TVideoState::StopSubtitle() {
  FSubtitleQ.Abort();
  FGate.Notify();
  FSubtitleStreamChanged = true;
  {
    std::lock_guard lock(FSubPQMutex);
    FSubPQCond.notify_all();
  }
  if (FSubtitleTid.joinable()) FSubtitleTid.join();
  FSubtitleQ.End();
}

// The closed stream's decoder and fields, once its thread (or the device) has stopped.
void TVideoState::ForgetStream(AVMediaType type) {
  switch (type) {
    case AVMEDIA_TYPE_AUDIO:
      FAudioDec.reset();
      FAudioSt = nullptr;
      FAudioStream = -1;
      FAudioDuration = -1;
      break;
    case AVMEDIA_TYPE_VIDEO:
      FVideoDec.reset();
      FVideoSt = nullptr;
      FVideoStream = -1;
      break;
    case AVMEDIA_TYPE_SUBTITLE:
      FSubtitleDec.reset();
      FSubtitleSt = nullptr;
      FSubtitleStream = -1;
      break;
    default:
      break;
  }
}

double TVideoState::GetAudioClock() {
  // The heard clock wins when known (not NaN); otherwise FAudioClock minus the unplayed buffer
  // bytes. Example: 44100 Hz stereo at 2 bytes is 176400 bytes/s, so 17640 bytes left subtract 0.1
  // s.
  if (const double heard = FAudioHeard.At(NowSeconds()); !std::isnan(heard)) return heard;
  double pts = FAudioClock;
  if (FAudioBufSilence) return pts;
  const int hwBufSize = FAudioBufSize - FAudioBufIndex;
  const int bytesPerSec = FAudioChannels * 2 * FAudioFreq;
  // A zero rate, before the format is known, skips the division.
  if (bytesPerSec > 0) pts -= static_cast<double>(hwBufSize) / bytesPerSec;
  return pts;
}

double TVideoState::GetVideoClock() {
  // Paused, the last shown stamp stands still; playing, drift plus now extrapolates it; a zero
  // drift means unset and yields the start time.
  if (FPaused) return FVideoCurrentPTS;
  const double drift = FVideoCurrentPTSDrift;
  if (drift != 0) return drift + NowSeconds();
  return static_cast<double>(FStartTime) / 1000000.0;
}

double TVideoState::GetExternalClock() {
  // Example: clock 10.0 and 1.5 s since FExternalClockTime give 11.5.
  return FExternalClock + static_cast<double>(av::av_gettime_relative() - FExternalClockTime) / 1000000.0;
}

double TVideoState::GetMasterClock() {
  switch (FAVSyncType) {
    case Tav_sync_type::AV_SYNC_VIDEO_MASTER:
      // Each sync choice falls back to the other clock when its own stream is not open.
      return FVideoOpen ? GetVideoClock() : GetAudioClock();
    case Tav_sync_type::AV_SYNC_AUDIO_MASTER:
      return FAudioOpen ? GetAudioClock() : GetVideoClock();
    default:
      return GetExternalClock();
  }
}

void TVideoState::TogglePauseEngine() {
  using std::chrono::milliseconds;
  // Waits up to 250 ms for a pending seek; on timeout the event is set here so pausing cannot
  // hang.
  if (!WaitServing(
          FShared.FWake, [this] { return FShared.FSeekEvent.isSet() || FAbortRequest; }, milliseconds(250)))
    FShared.Signal(FShared.FSeekEvent);
  if (FAbortRequest) return;
  if (FPaused) {
    const double now = NowSeconds();
    if (FVideoCurrentPTSDrift == 0) {
      // Nothing has been shown while playing yet (a file opened paused): the clocks start now. Carrying
      // an unset drift over would put every picture's time a whole clock reading into the future.
      FFrameTimer = now;
    } else {
      // Drift minus stamp is minus the moment of pausing, so the frame timer moves on by the
      // pause's length: paused at 100.0, resumed at 103.0 adds 3.
      FFrameTimer = FFrameTimer + now + FVideoCurrentPTSDrift - FVideoCurrentPTS;
      if (FReadPauseReturn != AVERROR(ENOSYS)) FVideoCurrentPTS = FVideoCurrentPTSDrift + now;
    }
    // Rebased at now so GetVideoClock resumes from the current stamp.
    FVideoCurrentPTSDrift = FVideoCurrentPTS - now;
  } else if (FVideoSt) {
    // Pausing with video first waits up to 250 ms for a pending picture, again setting the event
    // itself on timeout.
    if (!WaitServing(
            FShared.FWake, [this] { return FShared.FPictEvent.isSet() || FAbortRequest; }, milliseconds(250)))
      FShared.Signal(FShared.FPictEvent);
    if (FAbortRequest) return;
  }
  SetPaused(!FPaused);
}

}  // namespace player
