// The play thread's display work: picture allocation, showing the due pictures, drawing pictures and
// subtitles.
#include <algorithm>
#include <cmath>

#include "media/ff_logger.h"
#include "player/playback/video_state.h"

namespace player {
namespace {

using media::TLogLevel;

// Blends one bitmap subtitle rectangle (8-bit indices into a palette of ARGB words) into the overlay.
void BlendSubrect(TOverlay& overlay, const AVSubtitleRect& rect) {
  if (rect.type != SUBTITLE_BITMAP || !rect.data[0] || !rect.data[1]) return;
  const uint32_t* palette = reinterpret_cast<const uint32_t*>(rect.data[1]);
  const int x0 = std::clamp(rect.x, 0, overlay.Width()), y0 = std::clamp(rect.y, 0, overlay.Height());
  const int x1 = std::min(rect.x + rect.w, overlay.Width()), y1 = std::min(rect.y + rect.h, overlay.Height());
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) {
      const uint32_t argb = palette[rect.data[0][(y - rect.y) * rect.linesize[0] + (x - rect.x)]];
      const int a = argb >> 24, r = (argb >> 16) & 0xff, g = (argb >> 8) & 0xff, b = argb & 0xff;
      if (!a) continue;
      const int yy = ((66 * r + 129 * g + 25 * b + 128) >> 8) + 16;
      const int u = ((-38 * r - 74 * g + 112 * b + 128) >> 8) + 128;
      const int v = ((112 * r - 94 * g - 18 * b + 128) >> 8) + 128;
      uint8_t& py = overlay.Plane(0)[y * overlay.Pitch(0) + x];
      py = static_cast<uint8_t>((py * (255 - a) + yy * a) / 255);
      if ((x | y) & 1) continue;
      uint8_t& pv = overlay.Plane(1)[(y / 2) * overlay.Pitch(1) + x / 2];
      uint8_t& pu = overlay.Plane(2)[(y / 2) * overlay.Pitch(2) + x / 2];
      pv = static_cast<uint8_t>((pv * (255 - a) + v * a) / 255);
      pu = static_cast<uint8_t>((pu * (255 - a) + u * a) / 255);
    }
  }
}

}  // namespace

void TVideoState::AllocPicture() {
  std::unique_lock lock(FPictQMutex);
  TVideoPicture& vp = FPictQ[FPictQWIndex];
  const int w = vp.Width, h = vp.Height;
  lock.unlock();
  if (!FDisplayOpen && !FSettings.DisableDisplay) VideoOpen(false);
  auto overlay = std::make_unique<TOverlay>(w, h);
  lock.lock();
  vp.Bmp = std::move(overlay);
  if (FLastShown == FPictQWIndex) FLastShown = -1;
  vp.Allocated = true;
  FPictQCond.notify_all();
}

bool TVideoState::VideoOpen(bool force) {
  VideoSink* sink = FHost.ScreenHandle();
  int w, h;
  if (FSettings.IsFullScreen && sink && sink->DesktopWidth() > 0) {
    w = sink->DesktopWidth();
    h = sink->DesktopHeight();
  } else if (FSettings.ScreenWidth > 0 && FSettings.ScreenHeight > 0) {
    w = FSettings.ScreenWidth;
    h = FSettings.ScreenHeight;
  } else if (FGraphW > 0 && FGraphH > 0) {
    w = FGraphW & ~1;
    h = FGraphH & ~1;
  } else {
    w = 640;
    h = 480;
  }
  if (!force && FDisplayOpen && FWidth == w && FHeight == h) return true;
  if (sink && !sink->SetVideoMode(w, h, FSettings.IsFullScreen)) {
    media::FFLogger().Log(FLogSender, TLogLevel::llError, "SDL: could not set video mode.");
    return false;
  }
  FWidth = w;
  FHeight = h;
  FDisplayOpen = true;
  return true;
}

void TVideoState::ClearDisplay() {
  if (VideoSink* sink = FHost.ScreenHandle(); sink && FDisplayOpen) {
    sink->FillRect({0, 0, FWidth, FHeight}, 0);
    sink->Present();
  }
}

void TVideoState::VideoDisplay() {
  if (FSettings.DisableDisplay) return;  // decoded (for CurrentFrame and the hook) but never shown
  if (!FDisplayOpen) VideoOpen(false);
  VideoSink* sink = FHost.ScreenHandle();
  if (FAudioSt && FShowAudio != TShowAudio::saNone) {
    VideoAudioDisplay();
    return;
  }
  if (!FVideoSt) return;
  std::unique_lock lock(FPictQMutex);
  const int index = FPictQSize > 0 && FLastShown < 0 ? FPictQRIndex : FLastShown;
  if (index < 0 || !FPictQ[index].Bmp) return;
  TVideoPicture& vp = FPictQ[index];
  TOverlay& overlay = *vp.Bmp;
  lock.unlock();

  double aspect;
  const float wanted = FHost.AspectRatio();
  if (wanted < 0 && FWidth > 0 && FHeight > 0) {
    aspect = static_cast<double>(FWidth) / FHeight;
  } else if (wanted > 0) {
    aspect = wanted;
  } else {
    const AVRational sar = FVideoSt->codecpar->sample_aspect_ratio;
    aspect = sar.num > 0 && sar.den > 0 ? av_q2d(sar) : 1.0;
    aspect *= static_cast<double>(overlay.Width()) / std::max(overlay.Height(), 1);
  }
  std::lock_guard overlayLock(overlay.Lock());
  {
    std::lock_guard sublock(FSubPQMutex);
    if (FSubtitleSt && FSubPQSize > 0) {
      TSubPicture& sp = FSubPQ[FSubPQRIndex];
      if (vp.PTS >= sp.PTS + static_cast<double>(sp.Sub.start_display_time) / 1000)
        for (unsigned i = 0; i < sp.Sub.num_rects; ++i) BlendSubrect(overlay, *sp.Sub.rects[i]);
    }
  }
  if (!sink) return;
  int h = FHeight;
  int w = static_cast<int>(std::lrint(h * aspect)) & ~1;
  if (w > FWidth) {
    w = FWidth;
    h = static_cast<int>(std::lrint(w / aspect)) & ~1;
  }
  const TRect rect{FXLeft + (FWidth - w) / 2, FYTop + (FHeight - h) / 2, std::max(w, 1), std::max(h, 1)};
  sink->DisplayOverlay(overlay, rect);
  sink->Present();
}

void TVideoState::VideoRefresh(bool advance) {
  if (FVideoSt) {
    if (!advance) {
      VideoDisplay();
      return;
    }
    if (!ShowDuePicture()) return;
    if (FInputEnded && FPictQSize == 0)
      FReaderWake.Notify();  // the last picture shown: the end may have come
    // Every picture shown reports the position, also one shown after drops (the old position's pictures
    // skipped after a seek): nothing polls the position while paused, so it would stay stale.
    FHost.CheckPosition(*this);
  } else if (FAudioSt) {
    VideoDisplay();
    FHost.CheckPosition(*this);
  }
}

// Shows the picture at the head of the queue once it is due, after dropping those that are late; false
// when none is due yet.
bool TVideoState::ShowDuePicture() {
  for (;;) {
    std::unique_lock lock(FPictQMutex);
    if (FPictQSize == 0) return false;
    TVideoPicture& vp = FPictQ[FPictQRIndex];
    const double target = HeadTarget();
    const double now = NowSeconds();
    if (now < target) return false;
    FVideoCurrentPTS = vp.PTS;
    FVideoCurrentPTSDrift = vp.PTS - now;
    FVideoCurrentPos = vp.Pos;
    if (DropHeadIfLate(vp, target, now)) continue;
    lock.unlock();
    AdvanceSubtitles();
    ShowHead(vp);
    return true;
  }
}

// FPictQMutex held: drops the head picture when the next one is due already (or it is of the position
// before a seek); true when it was dropped.
bool TVideoState::DropHeadIfLate(const TVideoPicture& vp, double target, double now) {
  // Nothing is late while paused: the pictures queued then (opening paused, a step) are all shown.
  if (!((FSettings.FrameDrop && !FPaused && !FIsDevice && NextIsDue(vp, target, now)) || FSeekDone))
    return false;
  FSkipFrames = FSkipFrames * (1.0 + FRAME_SKIP_FACTOR);
  if (!(FPictQSize > 1 || now > target + DurationAfter(vp) + 0.5 || FSeekDone)) return false;
  FPictQRIndex = (FPictQRIndex + 1) % VIDEO_PICTURE_QUEUE_SIZE;
  FPictQSize--;
  FPictQCond.notify_all();
  FPicturesDropped++;
  return true;
}

// Drops the subtitles that have ended (all of them after a stream change).
void TVideoState::AdvanceSubtitles() {
  if (!FSubtitleSt) return;
  std::lock_guard sublock(FSubPQMutex);
  if (FSubtitleStreamChanged) {
    while (FSubPQSize > 0) {
      av::avsubtitle_free(&FSubPQ[FSubPQRIndex].Sub);
      FSubPQRIndex = (FSubPQRIndex + 1) % SUBPICTURE_QUEUE_SIZE;
      FSubPQSize--;
    }
    FSubtitleStreamChanged = false;
  } else if (FSubPQSize > 0) {
    TSubPicture& sp = FSubPQ[FSubPQRIndex];
    const TSubPicture* next = FSubPQSize > 1 ? &FSubPQ[(FSubPQRIndex + 1) % SUBPICTURE_QUEUE_SIZE] : nullptr;
    const double cur = FVideoCurrentPTS;
    if (cur > sp.PTS + static_cast<double>(sp.Sub.end_display_time) / 1000 ||
        (next && cur > next->PTS + static_cast<double>(next->Sub.start_display_time) / 1000)) {
      av::avsubtitle_free(&sp.Sub);
      FSubPQRIndex = (FSubPQRIndex + 1) % SUBPICTURE_QUEUE_SIZE;
      FSubPQSize--;
    }
  }
  FSubPQCond.notify_all();
}

// Shows the head picture, counts it and takes it off the queue.
void TVideoState::ShowHead(const TVideoPicture& vp) {
  std::unique_lock lock(FPictQMutex);
  FLastShown = FPictQRIndex;
  lock.unlock();
  VideoDisplay();
  if (!FFirstPictureTime) FFirstPictureTime = av::av_gettime_relative();
  FPicturesShown++;
  if (FAudioSt) {
    FAVDiffSum = FAVDiffSum + std::fabs(vp.PTS - GetAudioClock());
    FAVDiffCount++;
  }
  lock.lock();
  FPictQRIndex = (FPictQRIndex + 1) % VIDEO_PICTURE_QUEUE_SIZE;
  FPictQSize--;
  FPictQCond.notify_all();
}

// Files without picture: the painter draws the sound (output/audio_display.h).
void TVideoState::VideoAudioDisplay() {
  VideoSink* sink = FHost.ScreenHandle();
  if (!sink || FWidth <= 0 || FHeight <= 0) return;
  TAudioView view;
  view.Mode = FShowAudio;
  view.Area = {FXLeft, FYTop, FWidth, FHeight};
  view.Channels = std::max(FAudioChannels, 1);
  view.Paused = FPaused;
  if (!view.Paused) view.HeardDelay = HeardDelay(view.Channels);
  FAudioPainter.Draw(*sink, FSampleRing, view);
}

// The sample frames the device still holds, less those it has played since its last callback.
int TVideoState::HeardDelay(int channels) {
  const int n = 2 * channels;
  int delay = (FAudioBufSize - FAudioBufIndex) / n;
  const int64_t since = av::av_gettime_relative() - FShared.FAudioCallbackTime;
  if (FShared.FAudioCallbackTime) delay -= static_cast<int>(since * FAudioFreq / 1000000);
  return delay;
}

}  // namespace player
