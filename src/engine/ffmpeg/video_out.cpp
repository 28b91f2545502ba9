// Video out: keeping the picture rate in step with the output clock (drop or duplicate), cropping and
// scaling into the encoder's size and format, and encoding.
//
// At a constant output rate every output slot n (time n / rate) shows the picture whose interval holds
// that time: the last picture to start at or before it. The clock decides how many slots each arriving
// picture adds (repeating pictures when the input is slower, dropping when it is faster), but a slot is
// filled only once a later picture shows where the current one ends; until then the picture is held.
// So a gap before a new picture is filled with the picture already shown, and the new one appears at its
// time, not before.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <deque>

#include "base/text.h"
#include "engine/ffmpeg/custom_ffmpeg.h"
#include "engine/ffmpeg/file_entries.h"
#include "engine/ffmpeg/transcode_tables.h"
#include "media/ff_logger.h"

namespace engine {

namespace {

// Bytes from one pixel to the next on a plane.
int PlaneStep(const AVPixFmtDescriptor* ADesc, int APlane) {
  int step = 1;
  for (int c = 0; c < ADesc->nb_components; ++c)
    if (ADesc->comp[c].plane == APlane) step = std::max(step, ADesc->comp[c].step);
  return step;
}

// A picture that starts less than this part of an output frame after a slot's time still fills that slot:
// containers that keep times in milliseconds put pictures up to half a millisecond late.
constexpr double kSlotAllowance = 0.1;

// A band scaled with the picture, rounded down to even.
int ScaledBand(int ABand, int ANew, int AOld) { return AOld ? (ABand * ANew / AOld) & ~1 : ABand; }

// The input's pictures changed size or format: the crop bands follow the new size, and from here on the
// pictures are scaled, so the encoder keeps its size.
void FollowInputSizeChange(TAVOutputStream& AOst, const AVFrame* APicture) {
  AOst.topBand = ScaledBand(AOst.original_topBand, APicture->height, AOst.original_height);
  AOst.bottomBand = ScaledBand(AOst.original_bottomBand, APicture->height, AOst.original_height);
  AOst.leftBand = ScaledBand(AOst.original_leftBand, APicture->width, AOst.original_width);
  AOst.rightBand = ScaledBand(AOst.original_rightBand, APicture->width, AOst.original_width);
  AOst.resample_width = APicture->width - AOst.leftBand - AOst.rightBand;
  AOst.resample_height = APicture->height - AOst.topBand - AOst.bottomBand;
  AOst.resample_pix_fmt = static_cast<AVPixelFormat>(APicture->format);
  AOst.video_resample = true;
}

// The scaler's target picture. The encoder or a held picture may still hold the last one; a new buffer
// is made only then (its contents are all written by the scaler, so nothing is copied).
void PrepareScaledPicture(TAVOutputStream& AOst, const AVCodecContext* AEnc) {
  if (!AOst.pict_tmp) {
    AOst.pict_tmp.reset(av::av_frame_alloc());
    if (!AOst.pict_tmp) throw FFmpegException("Cannot allocate temp picture, check pix fmt");
  }
  if (AOst.pict_tmp->buf[0] && av::av_frame_is_writable(AOst.pict_tmp.get())) return;
  av::av_frame_unref(AOst.pict_tmp.get());
  AOst.pict_tmp->width = AEnc->width;
  AOst.pict_tmp->height = AEnc->height;
  AOst.pict_tmp->format = AEnc->pix_fmt;
  if (av::av_frame_get_buffer(AOst.pict_tmp.get(), 0) < 0)
    throw FFmpegException("Cannot allocate temp picture, check pix fmt");
}

// Moves each plane's start past the top and left crop bands (not for palette or bitstream formats).
void SkipCropBands(const TAVOutputStream& AOst, const AVFrame* APicture, const uint8_t* ASrc[4]) {
  const AVPixFmtDescriptor* desc = av::av_pix_fmt_desc_get(static_cast<AVPixelFormat>(APicture->format));
  if (!(AOst.topBand || AOst.leftBand) || !desc ||
      (desc->flags & (AV_PIX_FMT_FLAG_PAL | AV_PIX_FMT_FLAG_BITSTREAM)))
    return;
  for (int p = 0; p < 4 && ASrc[p]; ++p) {
    const bool chroma = (p == 1 || p == 2) && !(desc->flags & AV_PIX_FMT_FLAG_RGB);
    const int x = chroma ? AOst.leftBand >> desc->log2_chroma_w : AOst.leftBand;
    const int y = chroma ? AOst.topBand >> desc->log2_chroma_h : AOst.topBand;
    ASrc[p] +=
        static_cast<ptrdiff_t>(y) * APicture->linesize[p] + static_cast<ptrdiff_t>(x) * PlaneStep(desc, p);
  }
}

}  // namespace

bool TCustomFFmpeg::ConstantRateVideo(const TAVOutputStream& AOst) const {
  if (Fvideo_sync_method == 0 || Fvideo_sync_method == 2) return false;
  return Fvideo_sync_method > 0 ||
         !(Foutput_files[AOst.file_index]->ctx->oformat->flags & AVFMT_VARIABLE_FPS);
}

int TCustomFFmpeg::VideoSlots(TAVOutputStream& AOst, double AStart) {
  if (!Fvideo_sync_method) {
    // Passing timestamps through, but never backwards: the muxer refuses that.
    AOst.sync_opts = std::max<int64_t>(AOst.sync_opts, std::llround(AStart));
    return 1;
  }
  int frames = 1;
  const double vdelta = AStart - static_cast<double>(AOst.sync_opts);
  if (vdelta < -1.1) {
    frames = 0;
  } else if (!ConstantRateVideo(AOst)) {
    if (vdelta <= -0.6)
      frames = 0;
    else if (vdelta > 0.6)
      AOst.sync_opts = std::llround(AStart);
  } else if (vdelta > 1.1) {
    frames = static_cast<int>(std::lround(vdelta));
  }
  if (frames == 0) {
    ++Fnb_frames_drop;
    FShowDupOrDrop = true;
    if (Fverbose > 2) LogMsg(media::TLogLevel::llVerbose, "*** drop!");
  } else if (frames > 1) {
    Fnb_frames_dup += frames - 1;
    FShowDupOrDrop = true;
    if (Fverbose > 2) LogMsg(media::TLogLevel::llVerbose, base::Format("*** %d dup!", frames - 1));
  }
  return frames;
}

void TCustomFFmpeg::DoVideoOut(TAVOutputStream& AOst, AVFrame* APicture, int64_t APts) {
  const double unitsPerSecond = 1 / av_q2d(AOst.enc->time_base);
  const double start = ResyncOnJump(AOst, *Fist_table[AOst.source_index],
                                    static_cast<double>(APts - Fstart_time) / AV_TIME_BASE * unitsPerSecond,
                                    static_cast<double>(AOst.sync_opts), unitsPerSecond, 1.1);
  const bool constantRate = ConstantRateVideo(AOst);
  const int64_t waiting = AOst.sync_opts - AOst.next_slot;  // counted slots not sent yet
  const int64_t frames = std::max<int64_t>(
      0, std::min<int64_t>(VideoSlots(AOst, start), Fmax_frames[0] - AOst.frame_number - waiting));
  if (!constantRate) {
    // Each picture takes its own slots at once, from where the clock stands now.
    if (frames == 0) return;
    AOst.held.clear();
    AOst.next_slot = AOst.sync_opts;
  }
  AOst.sync_opts += frames;
  THeldPicture& held = AOst.held.emplace_back();
  held.start = start;
  held.picture.reset(av::av_frame_alloc());
  if (!held.picture || av::av_frame_ref(held.picture.get(), APicture) < 0)
    throw FFmpegException("Out of memory");
  SendVideoSlots(AOst, !constantRate);
  if (!constantRate) AOst.held.clear();
}

void TCustomFFmpeg::SendVideoSlots(TAVOutputStream& AOst, bool AAll) {
  std::deque<THeldPicture>& held = AOst.held;
  // Of the pictures started by the next slot only the last can still be shown.
  auto dropPassed = [&] {
    for (size_t i = held.size(); i-- > 1;)
      if (held[i].start <= static_cast<double>(AOst.next_slot) + kSlotAllowance) {
        held.erase(held.begin(), held.begin() + static_cast<ptrdiff_t>(i));
        break;
      }
  };
  dropPassed();
  while (AOst.next_slot < AOst.sync_opts && !held.empty() && !FBroken) {
    // A slot is settled once a picture starting after it has arrived (or no picture will come).
    if (!AAll && held.back().start <= static_cast<double>(AOst.next_slot) + kSlotAllowance) break;
    SendVideoSlot(AOst, held.front());
    dropPassed();
  }
}

void TCustomFFmpeg::SendVideoSlot(TAVOutputStream& AOst, THeldPicture& AHeld) {
  if (!AHeld.prepared) {
    if (!AOst.graph) {
      AVFrame* scaled = ScaleVideo(AOst, *Fist_table[AOst.source_index], AHeld.picture.get());
      if (scaled != AHeld.picture.get()) {
        av::av_frame_unref(AHeld.picture.get());
        if (av::av_frame_ref(AHeld.picture.get(), scaled) < 0) throw FFmpegException("Out of memory");
      }
    }
    AHeld.prepared = true;
  }
  AVFrame* picture = AHeld.picture.get();
  picture->pts = AOst.next_slot;
  picture->pict_type = AV_PICTURE_TYPE_NONE;
  if (Ftop_field_first != -1) picture->top_field_first = Ftop_field_first;
  if (!Fsame_quality) picture->quality = AOst.enc->global_quality;
  EncodeVideo(AOst, picture);
  ++AOst.next_slot;
  ++AOst.frame_number;
}

AVFrame* TCustomFFmpeg::ScaleVideo(TAVOutputStream& AOst, TAVInputStream& AIst, AVFrame* APicture) {
  AVCodecContext* enc = AOst.enc.get();
  const auto format = static_cast<AVPixelFormat>(APicture->format);
  if (APicture->width != AOst.original_width || APicture->height != AOst.original_height ||
      format != AOst.resample_pix_fmt) {
    FollowInputSizeChange(AOst, APicture);
    LogMsg(media::TLogLevel::llQuiet,
           base::Format("Input Stream #%d.%d frame size changed to %dx%d, %s", AIst.file_index, AIst.index,
                        AOst.resample_width, AOst.resample_height, av::av_get_pix_fmt_name(format)));
  }
  if (!AOst.video_resample && !AOst.video_crop) return APicture;

  SwsContext* sws = av::sws_getCachedContext(AOst.img_resample_ctx.release(), AOst.resample_width,
                                             AOst.resample_height, format, enc->width, enc->height,
                                             enc->pix_fmt, ScalerFlags(), nullptr, nullptr, nullptr);
  AOst.img_resample_ctx.reset(sws);
  if (!sws) throw FFmpegException("Cannot get resampling context");
  PrepareScaledPicture(AOst, enc);
  const uint8_t* src[4] = {APicture->data[0], APicture->data[1], APicture->data[2], APicture->data[3]};
  SkipCropBands(AOst, APicture, src);
  av::sws_scale(sws, src, APicture->linesize, 0, AOst.resample_height, AOst.pict_tmp->data,
                AOst.pict_tmp->linesize);
  AOst.pict_tmp->sample_aspect_ratio = enc->sample_aspect_ratio;
  AOst.pict_tmp->interlaced_frame = APicture->interlaced_frame;
  AOst.pict_tmp->top_field_first = APicture->top_field_first;
  AOst.pict_tmp->quality = APicture->quality;
  return AOst.pict_tmp.get();
}

void TCustomFFmpeg::EncodeVideo(TAVOutputStream& AOst, AVFrame* APicture) { SendAndReceive(AOst, APicture); }

}  // namespace engine
