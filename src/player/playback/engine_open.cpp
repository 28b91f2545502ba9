// Engine life cycle: the state, waking its waiters, closing stream components, clocks and pausing.
#include <cmath>

#include "base/text.h"
#include "media/ff_logger.h"
#include "player/playback/video_state.h"
#include "player/playback/wait_util.h"

namespace player {

using media::TLogLevel;

double NowSeconds() { return static_cast<double>(av::av_gettime_relative()) / 1000000.0; }

TVideoState::TVideoState(TPlaybackHost& host, TPlayerSettings& settings, TPlaybackShared& shared,
                         const std::string& fileName, const AVInputFormat* fmt, bool openPaused)
    : Host(host),
      Settings(settings),
      Shared(shared),
      LogSender(host.LogSender()),
      iformat(fmt),
      filename(fileName) {
  audioq.NotifyOnTake(&reader_wake);
  videoq.NotifyOnTake(&reader_wake);
  subtitleq.NotifyOnTake(&reader_wake);
  if (openPaused) {
    paused = true;
    open_paused = TOpenPause::opFirstPicture;
  }
  av_sync_type = settings.AVSyncType;
  audio_buf1.assign(AUDIO_BUF_BYTES, 0);
  audio_buf2.assign(AUDIO_BUF_BYTES, 0);
  audio_pkt.reset(av::av_packet_alloc());
  audio_frame.reset(av::av_frame_alloc());
  external_clock_time = av::av_gettime_relative();
}

TVideoState::~TVideoState() { Close(); }

bool TVideoState::StartReadThread() {
  try {
    parse_tid = std::thread([this] { ReadThread(); });
  } catch (const std::system_error&) {
    return false;
  }
  return true;
}

void TVideoState::WakeAll() {
  gate.Notify();
  reader_wake.Notify();
  NudgeRefresh();
  Shared.FWake.Notify();
}

void TVideoState::NudgeRefresh() {
  refresh_nudge = true;
  refresh_wake.Notify();
}

void TVideoState::SetPaused(bool on) {
  paused = on;
  WakeAll();
}

void TVideoState::Close() {
  abort_request = true;
  WakeAll();
  // Wakes a video thread waiting for room or an allocation; the read thread closes the components.
  {
    std::lock_guard lock(pictq_mutex);
    pictq_cond.notify_all();
  }
  // The refresh thread first: the read thread's closing clears the stream fields it reads.
  if (refresh_tid.joinable()) refresh_tid.join();
  if (parse_tid.joinable()) parse_tid.join();
  std::lock_guard lock(pictq_mutex);
  for (auto& vp : pictq) {
    vp.bmp.reset();
    vp.allocated = false;
  }
}

void TVideoState::StreamComponentClose(int stream_index) {
  if (stream_index < 0 || stream_index >= static_cast<int>(ic->nb_streams)) return;
  AVStream* st = ic->streams[stream_index];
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
  st->discard = AVDISCARD_ALL;
  ForgetStream(st->codecpar->codec_type);
}

// The device stops before the queue ends: the callback takes from it.
void TVideoState::StopAudio() {
  audio_open = false;
  audioq.Abort();
  reader_wake.Notify();
  audio_device.Close();
  reformat_ctx.reset();
  audioq.End();
}

void TVideoState::StopVideo() {
  video_open = false;
  videoq.Abort();
  gate.Notify();
  {
    std::lock_guard lock(pictq_mutex);
    pictq_cond.notify_all();
  }
  if (video_tid.joinable()) video_tid.join();
  videoq.End();
  graph.reset();
  in_video_filter = out_video_filter = nullptr;
}

void TVideoState::StopSubtitle() {
  subtitleq.Abort();
  gate.Notify();
  subtitle_stream_changed = true;
  {
    std::lock_guard lock(subpq_mutex);
    subpq_cond.notify_all();
  }
  if (subtitle_tid.joinable()) subtitle_tid.join();
  subtitleq.End();
}

// The closed stream's decoder and fields, once its thread (or the device) has stopped.
void TVideoState::ForgetStream(AVMediaType type) {
  switch (type) {
    case AVMEDIA_TYPE_AUDIO:
      audio_dec.reset();
      audio_st = nullptr;
      audio_stream = -1;
      AudioDuration = -1;
      break;
    case AVMEDIA_TYPE_VIDEO:
      video_dec.reset();
      video_st = nullptr;
      video_stream = -1;
      break;
    case AVMEDIA_TYPE_SUBTITLE:
      subtitle_dec.reset();
      subtitle_st = nullptr;
      subtitle_stream = -1;
      break;
    default:
      break;
  }
}

double TVideoState::get_audio_clock() {
  if (const double heard = audio_heard.At(NowSeconds()); !std::isnan(heard)) return heard;
  double pts = audio_clock;
  if (audio_buf_silence) return pts;
  const int hw_buf_size = audio_buf_size - audio_buf_index;
  const int bytes_per_sec = audio_channels * 2 * audio_freq;
  if (bytes_per_sec > 0) pts -= static_cast<double>(hw_buf_size) / bytes_per_sec;
  return pts;
}

double TVideoState::get_video_clock() {
  if (paused) return video_current_pts;
  const double drift = video_current_pts_drift;
  if (drift != 0) return drift + NowSeconds();
  return static_cast<double>(StartTime) / 1000000.0;
}

double TVideoState::get_external_clock() {
  return external_clock + static_cast<double>(av::av_gettime_relative() - external_clock_time) / 1000000.0;
}

double TVideoState::get_master_clock() {
  switch (av_sync_type) {
    case Tav_sync_type::AV_SYNC_VIDEO_MASTER:
      return video_open ? get_video_clock() : get_audio_clock();
    case Tav_sync_type::AV_SYNC_AUDIO_MASTER:
      return audio_open ? get_audio_clock() : get_video_clock();
    default:
      return get_external_clock();
  }
}

void TVideoState::TogglePauseEngine() {
  using std::chrono::milliseconds;
  if (!WaitServing(
          Shared.FWake, [this] { return Shared.FSeekEvent.isSet() || abort_request; }, milliseconds(250)))
    Shared.Signal(Shared.FSeekEvent);
  if (abort_request) return;
  if (paused) {
    const double now = NowSeconds();
    if (video_current_pts_drift == 0) {
      // Nothing has been shown while playing yet (a file opened paused): the clocks start now. Carrying
      // an unset drift over would put every picture's time a whole clock reading into the future.
      frame_timer = now;
    } else {
      frame_timer = frame_timer + now + video_current_pts_drift - video_current_pts;
      if (read_pause_return != AVERROR(ENOSYS)) video_current_pts = video_current_pts_drift + now;
    }
    video_current_pts_drift = video_current_pts - now;
  } else if (video_st) {
    if (!WaitServing(
            Shared.FWake, [this] { return Shared.FPictEvent.isSet() || abort_request; }, milliseconds(250)))
      Shared.Signal(Shared.FPictEvent);
    if (abort_request) return;
  }
  SetPaused(!paused);
}

}  // namespace player
