// The video thread: decodes pictures, runs them through the filter graph and queues them for display.
#include <algorithm>
#include <cmath>

#include "base/text.h"
#include "media/ff_logger.h"
#include "player/playback/video_state.h"

namespace player {
namespace {

using media::TLogLevel;

bool CreateFilter(AVFilterContext** ctx, const char* filter, const char* name, const char* args,
                  AVFilterGraph* g) {
  return av::avfilter_graph_create_filter(ctx, av::avfilter_get_by_name(filter), name, args, nullptr, g) >= 0;
}

}  // namespace

bool TVideoState::ConfigureFilters(const AVFrame* frame) {
  FGraph.reset(av::avfilter_graph_alloc());
  FInVideoFilter = FOutVideoFilter = nullptr;
  if (!FGraph) return false;
  FGraph->scale_sws_opts = av::av_strdup(base::Format("flags=%d", FSettings.SwsFlags.load()).c_str());
  AVRational sar = frame->sample_aspect_ratio;
  if (sar.num <= 0 || sar.den <= 0) sar = {0, 1};
  const std::string args = base::Format("video_size=%dx%d:pix_fmt=%d:time_base=%d/%d:pixel_aspect=%d/%d",
                                        frame->width, frame->height, frame->format, FVideoSt->time_base.num,
                                        FVideoSt->time_base.den, sar.num, sar.den);
  if (!CreateFilter(&FInVideoFilter, "buffer", "ffplay_input", args.c_str(), FGraph.get()) ||
      !CreateFilter(&FOutVideoFilter, "buffersink", "ffplay_output", nullptr, FGraph.get()))
    return false;
  const AVPixelFormat formats[] = {AV_PIX_FMT_YUV420P};
  if (av::av_opt_set_bin(FOutVideoFilter, "pix_fmts", reinterpret_cast<const uint8_t*>(formats),
                         sizeof formats, AV_OPT_SEARCH_CHILDREN) < 0)
    return false;
  const std::string filters = FHost.VideoFilters();
  if (!filters.empty()) {
    AVFilterInOut* outputs = av::avfilter_inout_alloc();
    AVFilterInOut* inputs = av::avfilter_inout_alloc();
    outputs->name = av::av_strdup("in");
    outputs->filter_ctx = FInVideoFilter;
    outputs->pad_idx = 0;
    outputs->next = nullptr;
    inputs->name = av::av_strdup("out");
    inputs->filter_ctx = FOutVideoFilter;
    inputs->pad_idx = 0;
    inputs->next = nullptr;
    const int parsed =
        av::avfilter_graph_parse_ptr(FGraph.get(), filters.c_str(), &inputs, &outputs, nullptr);
    av::avfilter_inout_free(&inputs);
    av::avfilter_inout_free(&outputs);
    if (parsed < 0) return false;
  } else if (av::avfilter_link(FInVideoFilter, 0, FOutVideoFilter, 0) < 0) {
    return false;
  }
  if (av::avfilter_graph_config(FGraph.get(), nullptr) < 0) return false;
  FGraphW = frame->width;
  FGraphH = frame->height;
  FGraphFmt = static_cast<AVPixelFormat>(frame->format);
  return true;
}

// A picture to show (its chosen stamp in frame->pts), none yet, or the queue was aborted.
TFrameResult TVideoState::GetVideoFrame(AVFrame* frame) {
  for (;;) {
    const int got = av::avcodec_receive_frame(FVideoDec.get(), frame);
    if (got >= 0) return StampFrame(frame);
    if (got != AVERROR(EAGAIN) && got != AVERROR_EOF) return TFrameResult::frNone;  // a broken picture
    if (got == AVERROR_EOF && FDecoderDrained && !FEndSignalled) {
      FEndSignalled = true;
      FShared.Signal(FShared.FPictEvent);  // no picture will come before the next seek
      FReaderWake.Notify();                // the end may have come
    }

    media::PacketPtr pkt(av::av_packet_alloc());
    if (FVideoQ.Get(pkt.get(), true) == TQueueResult::qrAborted) return TFrameResult::frAborted;
    if (IsFlushPacket(pkt.get())) {
      FlushVideoDecoder(pkt.get());
      return TFrameResult::frNone;
    }
    if (pkt->size == 0) {  // the end of the file (an empty packet): drain the decoder
      if (!FDecoderDrained) av::avcodec_send_packet(FVideoDec.get(), nullptr);
      FDecoderDrained = true;
      continue;
    }
    if (FDecoderDrained) continue;  // only a seek (with its marker) restarts a drained decoder
    if (av::avcodec_send_packet(FVideoDec.get(), pkt.get()) < 0) return TFrameResult::frNone;
  }
}

// Chooses the decoded picture's stamp (the decoder's reordered one or the packet's, whichever has been
// the more reliable) and lets it through, or skips it to catch up.
TFrameResult TVideoState::StampFrame(AVFrame* frame) {
  if (frame->pkt_dts != AV_NOPTS_VALUE) {
    FFaultyDTS += frame->pkt_dts <= FLastDTSForFaultDetection;
    FLastDTSForFaultDetection = frame->pkt_dts;
  }
  if (frame->pts != AV_NOPTS_VALUE) {
    FFaultyPTS += frame->pts <= FLastPTSForFaultDetection;
    FLastPTSForFaultDetection = frame->pts;
  }
  const int reorder = FSettings.DecoderReorderPTS;
  int64_t pts = AV_NOPTS_VALUE;
  if (frame->pts != AV_NOPTS_VALUE &&
      (reorder == 1 || (reorder && FFaultyPTS < FFaultyDTS) || frame->pkt_dts == AV_NOPTS_VALUE))
    pts = frame->pts;
  else if (frame->pkt_dts != AV_NOPTS_VALUE)
    pts = frame->pkt_dts;
  frame->pts = pts;
  FSkipFramesIndex += 1;
  if (FSkipFramesIndex >= FSkipFrames) {
    FSkipFramesIndex -= std::max(FSkipFrames.load(), 1.0);
    return TFrameResult::frPicture;
  }
  av::av_frame_unref(frame);
  FPicturesDropped++;  // skipped to catch up: as lost to the viewer as one dropped at display
  return TFrameResult::frNone;
}

// A seek's marker: the decoder starts afresh, and the pictures of the old position still queued are
// dropped by the event loop before the new position's come.
void TVideoState::FlushVideoDecoder(AVPacket* marker) {
  marker->data = nullptr;
  av::avcodec_flush_buffers(FVideoDec.get());
  FDecoderDrained = false;
  FEndSignalled = false;
  {
    std::unique_lock lock(FPictQMutex);
    for (auto& vp : FPictQ) {
      vp.Target = 0;
      vp.Timed = true;
    }
    FFrameLastPTS = NAN;
    lock.unlock();
    NudgeRefresh();  // the old pictures are due now: the event loop drops them
    lock.lock();
    FPictQCond.wait(lock, [this] { return FPictQSize == 0 || FVideoQ.Aborted(); });
  }
  FVideoCurrentPos = -1;
  FFaultyDTS = FFaultyPTS = 0;
  FLastDTSForFaultDetection = FLastPTSForFaultDetection = INT64_MIN;
  FSkipFrames = 1;
  FSkipFramesIndex = 0;
  FSeekFlushed = true;
}

// False when the queue was aborted.
bool TVideoState::OutputPicture(AVFrame* frame, bool stamped, double pts, int64_t pos) {
  // A picture stamped 0 is the first of the file, not an unstamped one.
  if (stamped)
    FVideoClock = pts;
  else
    pts = FVideoClock;
  FVideoClock = FVideoClock + FFrameDelay * (1 + 0.5 * frame->repeat_pict);

  std::unique_lock lock(FPictQMutex);
  if (FPictQSize >= VIDEO_PICTURE_QUEUE_SIZE && !FRefresh)
    FSkipFrames = std::max(1.0 - FRAME_SKIP_FACTOR, FSkipFrames * (1.0 - FRAME_SKIP_FACTOR));
  FPictQCond.wait(lock, [this] { return FPictQSize < VIDEO_PICTURE_QUEUE_SIZE || FVideoQ.Aborted(); });
  if (FVideoQ.Aborted()) return false;
  TVideoPicture& vp = FPictQ[FPictQWIndex];
  if (!vp.Bmp || vp.Width != frame->width || vp.Height != frame->height) {
    vp.Allocated = false;
    vp.Width = frame->width;
    vp.Height = frame->height;
    vp.PixFmt = static_cast<AVPixelFormat>(frame->format);
    lock.unlock();
    FHost.PushLoopEvent({TLoopEventKind::leAlloc});
    lock.lock();
    FPictQCond.wait(lock, [&] { return vp.Allocated || FVideoQ.Aborted(); });
    if (FVideoQ.Aborted()) return false;
  }
  TOverlay* overlay = vp.Bmp.get();
  lock.unlock();

  {
    std::lock_guard overlayLock(overlay->Lock());
    // The overlay keeps planes as Y, V, U.
    uint8_t* dst[4] = {overlay->Plane(0), overlay->Plane(2), overlay->Plane(1), nullptr};
    int dstPitch[4] = {overlay->Pitch(0), overlay->Pitch(2), overlay->Pitch(1), 0};
    const uint8_t* src[4] = {frame->data[0], frame->data[1], frame->data[2], nullptr};
    int srcPitch[4] = {frame->linesize[0], frame->linesize[1], frame->linesize[2], 0};
    if (FSettings.VerticalFlip) {
      const int ch = (frame->height + 1) / 2;
      src[0] += static_cast<ptrdiff_t>(frame->linesize[0]) * (frame->height - 1);
      src[1] += static_cast<ptrdiff_t>(frame->linesize[1]) * (ch - 1);
      src[2] += static_cast<ptrdiff_t>(frame->linesize[2]) * (ch - 1);
      for (int i = 0; i < 3; ++i) srcPitch[i] = -srcPitch[i];
    }
    av::av_image_copy(dst, dstPitch, src, srcPitch, AV_PIX_FMT_YUV420P, frame->width, frame->height);
    overlay->FPTS = pts;
    if (FSettings.Hook && FHost.HasHook()) RunHook(frame, *overlay, pts);
  }

  lock.lock();
  vp.PTS = pts;
  vp.Pos = pos;
  FPictQWIndex = (FPictQWIndex + 1) % VIDEO_PICTURE_QUEUE_SIZE;
  vp.Timed = false;
  FPictQSize++;
  lock.unlock();
  FAudioPreroll = false;
  NudgeRefresh();
  return true;
}

void TVideoState::RunHook(AVFrame*, TOverlay& overlay, double pts) {
  TRGBConvertContext& ctx = FShared.FHookContext;
  const uint8_t* planes[4] = {overlay.Plane(0), overlay.Plane(2), overlay.Plane(1), nullptr};
  const int pitches[4] = {overlay.Pitch(0), overlay.Pitch(2), overlay.Pitch(1), 0};
  if (!ctx.ToBitmap(planes, pitches, overlay.Width(), overlay.Height(), AV_PIX_FMT_YUV420P)) {
    media::FFLogger().Log(FLogSender, TLogLevel::llError, "Cannot initialize the toRGB conversion context");
    return;
  }
  try {
    FHost.CallHook(ctx.FBitmap, std::llround(pts * 1000000.0) - FStartTime);
  } catch (const std::exception& e) {
    media::FFLogger().Log(FLogSender, TLogLevel::llError, std::string("Error occurs OnHook: ") + e.what());
    return;
  }
  uint8_t* out[4] = {overlay.Plane(0), overlay.Plane(2), overlay.Plane(1), nullptr};
  if (!ctx.FromBitmap(out, pitches))
    media::FFLogger().Log(FLogSender, TLogLevel::llError, "Cannot initialize the fromRGB conversion context");
}

// A seek while paused lets one picture through, once the read thread has carried the seek out (before
// that, the queue still holds packets of the old position); so does opening paused.
void TVideoState::WaitWhilePaused() {
  FGate.Wait([this] {
    return !FPaused || FVideoQ.Aborted() || (FSeekPaused && FSeekDone) || FOpenPaused != TOpenPause::opNone;
  });
}

void TVideoState::VideoThread() {
  media::FramePtr frame(av::av_frame_alloc());
  media::FramePtr filtered(av::av_frame_alloc());
  for (;;) {
    WaitWhilePaused();
    if (FVideoQ.Aborted()) break;
    const TFrameResult got = GetVideoFrame(frame.get());
    if (got == TFrameResult::frAborted) break;
    if (got == TFrameResult::frNone) continue;
    if (!FGraph || frame->width != FGraphW || frame->height != FGraphH || frame->format != FGraphFmt) {
      if (!ConfigureFilters(frame.get())) {
        media::FFLogger().Log(FLogSender, TLogLevel::llError, "%s: cannot set up the video filters",
                              FFileName.c_str());
        break;
      }
    }
    const int64_t pos = frame->pkt_pos;
    if (av::av_buffersrc_add_frame_flags(FInVideoFilter, frame.get(), 0) < 0) {
      av::av_frame_unref(frame.get());
      continue;
    }
    const AVRational tb = av::av_buffersink_get_time_base(FOutVideoFilter);
    bool failed = false;
    while (av::av_buffersink_get_frame(FOutVideoFilter, filtered.get()) >= 0) {
      if (FSeekDone && FSeekFlushed) {
        FSeekDone = false;
        FSeekPaused = false;
      }
      const bool stamped = filtered->pts != AV_NOPTS_VALUE;
      const double pts = stamped ? static_cast<double>(filtered->pts) * av_q2d(tb) : 0;
      const bool queued = OutputPicture(filtered.get(), stamped, pts, pos);
      av::av_frame_unref(filtered.get());
      if (!queued) {
        failed = true;
        break;
      }
      // A picture of the old position (still on its way when a seek was carried out) releases no waiter.
      if (!FSeekDone) FShared.Signal(FShared.FPictEvent);
      FEventEOF = false;
      if (FShared.FSeeking && !FSeekReq) FShared.FSeeking = false;
      if (FOpenPaused == TOpenPause::opFirstPicture) {
        FOpenPaused = TOpenPause::opSecondPicture;
      } else if (FOpenPaused == TOpenPause::opSecondPicture) {
        FOpenPaused = TOpenPause::opNone;
        FHost.PostState(TPlayState::psPause);
      }
      if (FShared.FStepping && !FPaused) TogglePauseEngine();
    }
    if (failed) break;
  }
  // No picture comes any more (the filters could not be set up, or the player closes): the reader stops
  // feeding the queue, and the sound can still play to the end of the file.
  FVideoThreadDone = true;
  FVideoQ.Flush();
  FReaderWake.Notify();
}

}  // namespace player
