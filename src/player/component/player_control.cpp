// TCustomPlayer's controls while a file plays: pause, step, seek, stream switching, the current picture.
#include <cmath>

#include "media/ff_logger.h"
#include "player/component/player_core.h"
#include "player/playback/wait_util.h"

namespace player {

using media::TLogLevel;

void TCustomPlayer::Pause() {
  auto is = State();
  if (!is || is->paused) return;
  // A seek asked for just before and not shown yet still shows its picture, as a seek while paused does
  // (the window seeks to the start and pauses at the end of the file).
  if (is->seek_req || is->seek_done) is->seek_paused = true;
  is->TogglePauseEngine();
  FCore->FStepping = false;
  PostState(TPlayState::psPause);
}

void TCustomPlayer::Resume() {
  auto is = State();
  if (!is || !is->paused) return;
  is->TogglePauseEngine();
  FCore->FStepping = false;
  PostState(TPlayState::psResume);
}

void TCustomPlayer::TogglePause() {
  auto is = State();
  if (!is) return;
  if (!is->paused && (is->seek_req || is->seek_done)) is->seek_paused = true;  // as in Pause
  is->TogglePauseEngine();
  FCore->FStepping = false;
  PostState(is->paused ? TPlayState::psPause : TPlayState::psResume);
}

void TCustomPlayer::StepToNextFrame() {
  auto is = State();
  if (!is) return;
  // Stepping is marked before the engine resumes: the video thread, woken at once, must see it with its
  // first picture and pause again there.
  const bool wasStepping = FCore->FStepping.exchange(true);
  if (is->paused) is->TogglePauseEngine();
  if (!wasStepping) PostState(TPlayState::psStep);
}

void TCustomPlayer::ToggleAudioDisplay() {
  auto is = State();
  if (!is) return;
  // None, wave, spectrum, none again.
  is->show_audio = static_cast<TShowAudio>((static_cast<int>(is->show_audio.load()) + 1) % 3);
  is->NudgeRefresh();
  PushLoopEvent({TLoopEventKind::leRedisplay});
}

void TCustomPlayer::Seek(int64_t APTS, TSeekFlags ASeekFlags, bool AWaitForSeekEnd) {
  auto is = State();
  if (!is) return;
  if (ASeekFlags & sfByte) {
    DoRequestSeek(APTS, 0, ASeekFlags, AWaitForSeekEnd);
    return;
  }
  int64_t target = std::max<int64_t>(APTS, 0);
  if (is->Duration > 0 && target > is->Duration) target = is->Duration;
  if (is->ic && is->ic->start_time != AV_NOPTS_VALUE) target += is->ic->start_time;
  DoRequestSeek(target, APTS <= 0 ? 1 : 0, ASeekFlags, AWaitForSeekEnd);
}

void TCustomPlayer::Seek(double ADelta, TSeekFlags ASeekFlags, bool AWaitForSeekEnd) {
  auto is = State();
  if (!is) return;
  if (ASeekFlags & sfByte) {
    const double bytes =
        is->BitRate > 0 ? ADelta * (static_cast<double>(is->BitRate) / 8.0) : ADelta * 180000.0;
    DoRequestSeek(is->ReaderPos + std::llround(bytes), std::llround(bytes), ASeekFlags, AWaitForSeekEnd);
  } else {
    DoRequestSeek(std::llround((is->get_master_clock() + ADelta) * 1000000.0),
                  std::llround(ADelta * 1000000.0), ASeekFlags, AWaitForSeekEnd);
  }
}

void TCustomPlayer::DoRequestSeek(int64_t pos, int64_t rel, int flags, bool wait) {
  auto is = State();
  if (!is || is->seek_req) return;  // one pending seek at a time
  FCore->FSeeking = true;
  is->seek_paused = is->paused.load();
  is->seek_pos = pos;
  is->seek_rel = rel;
  is->seek_flags = flags;
  FCore->FSeekEvent.reset();
  is->seek_req = true;
  is->WakeAll();
  if (!wait) return;
  const auto done = [&] {
    if (is->abort_request) return true;
    if (!FCore->FSeekEvent.isSet()) return false;
    return !is->HasVideo() || FCore->FPictEvent.isSet();
  };
  WaitServing(FCore->FWake, done, std::chrono::hours(24 * 365));
}

const TBitmap& TCustomPlayer::CurrentFrame() {
  int64_t pts;
  return CurrentFrame(pts);
}

const TBitmap& TCustomPlayer::CurrentFrame(int64_t& APTS) {
  APTS = -1;
  auto is = State();
  if (!is || !is->HasVideo()) {
    FCore->FRGBContext.Bitmap.SetSize(0, 0);
    return FCore->FRGBContext.Bitmap;
  }
  std::unique_lock lock(is->pictq_mutex);
  // The next picture when one is queued (as after a seek), else the one on screen. The slot at the read
  // index of an empty queue holds an older picture, not the current one.
  const int index = is->pictq_size > 0 || is->last_shown < 0 ? is->pictq_rindex : is->last_shown;
  TVideoPicture& vp = is->pictq[index];
  const int width = is->video_dec ? is->video_dec->width : 0,
            height = is->video_dec ? is->video_dec->height : 0;
  FCore->FRGBContext.Bitmap.SetSize(width, height);
  if (!vp.bmp) return FCore->FRGBContext.Bitmap;
  APTS = std::llround(vp.pts * 1000000.0) - is->StartTime;
  TOverlay& overlay = *vp.bmp;
  std::lock_guard overlayLock(overlay.Lock());
  lock.unlock();
  const uint8_t* planes[4] = {overlay.Plane(0), overlay.Plane(2), overlay.Plane(1), nullptr};
  const int pitches[4] = {overlay.Pitch(0), overlay.Pitch(2), overlay.Pitch(1), 0};
  if (!FCore->FRGBContext.ToBitmap(planes, pitches, overlay.Width(), overlay.Height(), AV_PIX_FMT_YUV420P))
    FCore->FRGBContext.Bitmap.SetSize(0, 0);
  return FCore->FRGBContext.Bitmap;
}

void TCustomPlayer::UpdateScreenPosition() {
  if (State() && FCore->FScreenHandle) FCore->FScreenHandle->PositionChanged();
}

bool TCustomPlayer::InputEnded() const {
  auto is = State();
  return !is || is->ReachEOF || is->ErrorEOF || is->Opened != TOpenState::osOpened;
}

int TCustomPlayer::VideoStreamIndex() const {
  auto is = State();
  return is ? is->video_stream.load() : -1;
}
int TCustomPlayer::AudioStreamIndex() const {
  auto is = State();
  return is ? is->audio_stream.load() : -1;
}
int TCustomPlayer::SubtitleStreamIndex() const {
  auto is = State();
  return is ? is->subtitle_stream.load() : -1;
}
bool TCustomPlayer::SetVideoStreamIndex(int AIndex) { return SwitchStream(TStreamKind::skVideo, AIndex); }
bool TCustomPlayer::SetAudioStreamIndex(int AIndex) { return SwitchStream(TStreamKind::skAudio, AIndex); }
bool TCustomPlayer::SetSubtitleStreamIndex(int AIndex) {
  return SwitchStream(TStreamKind::skSubtitle, AIndex);
}

bool TCustomPlayer::SwitchStream(TStreamKind kind, int index) {
  auto is = State();
  if (!is || !is->ic) return false;
  const AVMediaType type = kind == TStreamKind::skVideo   ? AVMEDIA_TYPE_VIDEO
                           : kind == TStreamKind::skAudio ? AVMEDIA_TYPE_AUDIO
                                                          : AVMEDIA_TYPE_SUBTITLE;
  const bool subtitle = type == AVMEDIA_TYPE_SUBTITLE;
  const int current = type == AVMEDIA_TYPE_VIDEO   ? is->video_stream
                      : type == AVMEDIA_TYPE_AUDIO ? is->audio_stream
                                                   : is->subtitle_stream;
  if (index == current) return true;
  if (current < (subtitle ? -1 : 0)) {
    ReportError("the current stream is not valid.", true);
    return false;
  }
  if (index < (subtitle ? -1 : 0) || index >= static_cast<int>(is->ic->nb_streams)) {
    ReportError("the stream index is not valid.", true);
    return false;
  }
  if (index >= 0) {
    const AVCodecParameters* par = is->ic->streams[index]->codecpar;
    if (par->codec_type != type) {
      ReportError("the stream type is not matched.", true);
      return false;
    }
    if (type == AVMEDIA_TYPE_AUDIO && (par->sample_rate <= 0 || par->ch_layout.nb_channels <= 0)) {
      // The player's own message, double negative and all: callers and logs know it by this text.
      ReportError("the audio stream is not invalid.", true);
      return false;
    }
  }
  // Serialised with the event loop (which draws from these streams) and the read thread's dispatch.
  std::lock_guard dataLock(FCore->FDataLock);
  std::lock_guard lock(is->stream_mutex);
  if (current >= 0) is->StreamComponentClose(current);
  if (index >= 0 && !is->StreamComponentOpen(index)) {
    // Keep something playing: reopen the previous stream.
    if (current >= 0) is->StreamComponentOpen(current);
    is->WakeAll();
    return false;
  }
  is->WakeAll();
  return true;
}

}  // namespace player
