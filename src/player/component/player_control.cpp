// TCustomPlayer's controls while a file plays: pause, step, seek, stream switching, the current picture.
#include <cmath>

#include "media/ff_logger.h"
#include "player/component/player_core.h"
#include "player/playback/wait_util.h"

namespace player {

using media::TLogLevel;

void TCustomPlayer::Pause() {
  auto is = State();
  if (!is || is->FPaused) return;
  // A seek asked for just before and not shown yet still shows its picture, as a seek while paused does
  // (the window seeks to the start and pauses at the end of the file).
  if (is->FSeekReq || is->FSeekDone) is->FSeekPaused = true;
  is->TogglePauseEngine();
  FCore->FStepping = false;
  PostState(TPlayState::psPause);
}

void TCustomPlayer::Resume() {
  auto is = State();
  if (!is || !is->FPaused) return;
  is->TogglePauseEngine();
  FCore->FStepping = false;
  PostState(TPlayState::psResume);
}

void TCustomPlayer::TogglePause() {
  auto is = State();
  if (!is) return;
  if (!is->FPaused && (is->FSeekReq || is->FSeekDone)) is->FSeekPaused = true;  // as in Pause
  is->TogglePauseEngine();
  FCore->FStepping = false;
  PostState(is->FPaused ? TPlayState::psPause : TPlayState::psResume);
}

void TCustomPlayer::StepToNextFrame() {
  auto is = State();
  if (!is) return;
  // Stepping is marked before the engine resumes: the video thread, woken at once, must see it with its
  // first picture and pause again there.
  const bool wasStepping = FCore->FStepping.exchange(true);
  if (is->FPaused) is->TogglePauseEngine();
  if (!wasStepping) PostState(TPlayState::psStep);
}

void TCustomPlayer::ToggleAudioDisplay() {
  auto is = State();
  if (!is) return;
  // None, wave, spectrum, none again.
  is->FShowAudio = static_cast<TShowAudio>((static_cast<int>(is->FShowAudio.load()) + 1) % 3);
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
  if (is->FDuration > 0 && target > is->FDuration) target = is->FDuration;
  if (is->FFormatContext && is->FFormatContext->start_time != AV_NOPTS_VALUE)
    target += is->FFormatContext->start_time;
  DoRequestSeek(target, APTS <= 0 ? 1 : 0, ASeekFlags, AWaitForSeekEnd);
}

void TCustomPlayer::Seek(double ADelta, TSeekFlags ASeekFlags, bool AWaitForSeekEnd) {
  auto is = State();
  if (!is) return;
  if (ASeekFlags & sfByte) {
    const double bytes =
        is->FBitRate > 0 ? ADelta * (static_cast<double>(is->FBitRate) / 8.0) : ADelta * 180000.0;
    DoRequestSeek(is->FReaderPos + std::llround(bytes), std::llround(bytes), ASeekFlags, AWaitForSeekEnd);
  } else {
    DoRequestSeek(std::llround((is->GetMasterClock() + ADelta) * 1000000.0), std::llround(ADelta * 1000000.0),
                  ASeekFlags, AWaitForSeekEnd);
  }
}

void TCustomPlayer::DoRequestSeek(int64_t pos, int64_t rel, int flags, bool wait) {
  auto is = State();
  if (!is || is->FSeekReq) return;  // one pending seek at a time
  FCore->FSeeking = true;
  is->FSeekPaused = is->FPaused.load();
  is->FSeekPos = pos;
  is->FSeekRel = rel;
  is->FSeekFlags = flags;
  FCore->FSeekEvent.reset();
  is->FSeekReq = true;
  is->WakeAll();
  if (!wait) return;
  const auto done = [&] {
    if (is->FAbortRequest) return true;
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
    FCore->FRGBContext.FBitmap.SetSize(0, 0);
    return FCore->FRGBContext.FBitmap;
  }
  std::unique_lock lock(is->FPictQMutex);
  // The next picture when one is queued (as after a seek), else the one on screen. The slot at the read
  // index of an empty queue holds an older picture, not the current one.
  const int index = is->FPictQSize > 0 || is->FLastShown < 0 ? is->FPictQRIndex : is->FLastShown;
  TVideoPicture& vp = is->FPictQ[index];
  const int width = is->FVideoDec ? is->FVideoDec->width : 0,
            height = is->FVideoDec ? is->FVideoDec->height : 0;
  FCore->FRGBContext.FBitmap.SetSize(width, height);
  if (!vp.Bmp) return FCore->FRGBContext.FBitmap;
  APTS = std::llround(vp.PTS * 1000000.0) - is->FStartTime;
  TOverlay& overlay = *vp.Bmp;
  std::lock_guard overlayLock(overlay.Lock());
  lock.unlock();
  const uint8_t* planes[4] = {overlay.Plane(0), overlay.Plane(2), overlay.Plane(1), nullptr};
  const int pitches[4] = {overlay.Pitch(0), overlay.Pitch(2), overlay.Pitch(1), 0};
  if (!FCore->FRGBContext.ToBitmap(planes, pitches, overlay.Width(), overlay.Height(), AV_PIX_FMT_YUV420P))
    FCore->FRGBContext.FBitmap.SetSize(0, 0);
  return FCore->FRGBContext.FBitmap;
}

void TCustomPlayer::UpdateScreenPosition() {
  if (State() && FCore->FScreenHandle) FCore->FScreenHandle->PositionChanged();
}

bool TCustomPlayer::InputEnded() const {
  auto is = State();
  return !is || is->FReachEOF || is->FErrorEOF || is->FOpened != TOpenState::osOpened;
}

base::TWakeup& TCustomPlayer::StateWakeup() { return FCore->FWake; }

int TCustomPlayer::VideoStreamIndex() const {
  auto is = State();
  return is ? is->FVideoStream.load() : -1;
}
int TCustomPlayer::AudioStreamIndex() const {
  auto is = State();
  return is ? is->FAudioStream.load() : -1;
}
int TCustomPlayer::SubtitleStreamIndex() const {
  auto is = State();
  return is ? is->FSubtitleStream.load() : -1;
}
bool TCustomPlayer::SetVideoStreamIndex(int AIndex) { return SwitchStream(TStreamKind::skVideo, AIndex); }
bool TCustomPlayer::SetAudioStreamIndex(int AIndex) { return SwitchStream(TStreamKind::skAudio, AIndex); }
bool TCustomPlayer::SetSubtitleStreamIndex(int AIndex) {
  return SwitchStream(TStreamKind::skSubtitle, AIndex);
}

bool TCustomPlayer::SwitchStream(TStreamKind kind, int index) {
  auto is = State();
  if (!is || !is->FFormatContext) return false;
  const AVMediaType type = kind == TStreamKind::skVideo   ? AVMEDIA_TYPE_VIDEO
                           : kind == TStreamKind::skAudio ? AVMEDIA_TYPE_AUDIO
                                                          : AVMEDIA_TYPE_SUBTITLE;
  const bool subtitle = type == AVMEDIA_TYPE_SUBTITLE;
  const int current = type == AVMEDIA_TYPE_VIDEO   ? is->FVideoStream
                      : type == AVMEDIA_TYPE_AUDIO ? is->FAudioStream
                                                   : is->FSubtitleStream;
  if (index == current) return true;
  if (current < (subtitle ? -1 : 0)) {
    ReportError("the current stream is not valid.", true);
    return false;
  }
  if (index < (subtitle ? -1 : 0) || index >= static_cast<int>(is->FFormatContext->nb_streams)) {
    ReportError("the stream index is not valid.", true);
    return false;
  }
  if (index >= 0) {
    const AVCodecParameters* par = is->FFormatContext->streams[index]->codecpar;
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
  std::lock_guard lock(is->FStreamMutex);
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
