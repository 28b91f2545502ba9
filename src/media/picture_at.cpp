#include "media/picture_at.h"

#include <cstring>
#include <utility>

#include "media/av.h"
#include "media/av_error.h"
#include "media/av_handles.h"
#include "media/codec.h"
#include "media/picture_bitmap.h"
#include "media/unicode_io.h"

namespace media {

namespace {

int InterruptCallback(void* AOpaque) {
  const auto* stop = static_cast<const std::function<bool()>*>(AOpaque);
  return *stop && (*stop)() ? 1 : 0;
}

// The search after the seek: decoded pictures before the asked time are passed over, but the latest one
// is kept, so that a time past the end still gives the last picture.
class TPictureSearch {
 public:
  TPictureSearch(AVFormatContext* AIc, const std::function<bool()>& AStop, std::string AFileName)
      : FIc(AIc), FStop(AStop), FFileName(std::move(AFileName)) {}

  TPictureAt Run(int64_t AAtMicroseconds) {
    TPictureAt out;
    if (!OpenDecoder(out)) return out;
    const int64_t start = FIc->start_time == AV_NOPTS_VALUE ? 0 : FIc->start_time;
    FStartInStream = av::av_rescale_q(start, AV_TIME_BASE_Q, FStream->time_base);
    FTarget = av::av_rescale_q(start + AAtMicroseconds, AV_TIME_BASE_Q, FStream->time_base);
    // Backward: to the key frame at or before the time. A file that cannot seek is decoded from its start,
    // which finds the same picture, only later.
    if (AAtMicroseconds > 0) av::av_seek_frame(FIc, FStream->index, FTarget, AVSEEK_FLAG_BACKWARD);
    if (Decode(out)) Picture(out);
    return out;
  }

 private:
  bool Fail(TPictureAt& AOut, const std::string& AReason) {
    AOut.Result = TPictureAtResult::paFailed;
    AOut.ErrMsg = FFileName + ": " + AReason;
    return false;
  }

  bool OpenDecoder(TPictureAt& AOut) {
    const AVCodec* codec = nullptr;
    const int index = av::av_find_best_stream(FIc, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
    if (index == AVERROR_STREAM_NOT_FOUND) {
      AOut.Result = TPictureAtResult::paNoVideo;
      return false;
    }
    if (index < 0 || !codec) return Fail(AOut, "no decoder for the video stream");
    FStream = FIc->streams[index];
    FDec.reset(av::avcodec_alloc_context3(codec));
    FFrame.reset(av::av_frame_alloc());
    FLast.reset(av::av_frame_alloc());
    FPkt.reset(av::av_packet_alloc());
    if (!FDec || !FFrame || !FLast || !FPkt) return Fail(AOut, AVErrorString(AVERROR(ENOMEM)));
    int ret = av::avcodec_parameters_to_context(FDec.get(), FStream->codecpar);
    FDec->pkt_timebase = FStream->time_base;
    if (ret >= 0) ret = OpenCodec(FDec.get(), codec, nullptr, nullptr);
    if (ret < 0) return Fail(AOut, "cannot open the video decoder: " + AVErrorString(ret));
    return true;
  }

  // Reads and decodes until the picture is found, the file ends or a stop is asked.
  bool Decode(TPictureAt& AOut) {
    while (!FFound) {
      if (FStop && FStop()) {
        AOut.Result = TPictureAtResult::paStopped;
        return false;
      }
      const int read = av::av_read_frame(FIc, FPkt.get());
      if (read == AVERROR(EAGAIN)) continue;
      if (read == AVERROR_EOF) break;
      if (read < 0 && FStop && FStop()) continue;  // the read was ended by the stop request
      if (read < 0) return Fail(AOut, "read error: " + AVErrorString(read));
      const bool ours = FPkt->stream_index == FStream->index;
      const int sent = ours ? av::avcodec_send_packet(FDec.get(), FPkt.get()) : 0;
      av::av_packet_unref(FPkt.get());
      // A damaged packet costs one picture, as in playback; the text stays for the case that none decodes.
      if (sent == AVERROR_INVALIDDATA) {
        FDamage = AVErrorString(sent);
        continue;
      }
      if (sent < 0) return Fail(AOut, "decoding failed: " + AVErrorString(sent));
      if (ours && !Receive(AOut)) return false;
    }
    if (FFound) return true;
    av::avcodec_send_packet(FDec.get(), nullptr);  // the pictures the decoder still holds
    return Receive(AOut);
  }

  bool Receive(TPictureAt& AOut) {
    while (!FFound) {
      const int got = av::avcodec_receive_frame(FDec.get(), FFrame.get());
      if (got == AVERROR(EAGAIN) || got == AVERROR_EOF) return true;
      if (got == AVERROR_INVALIDDATA) {
        FDamage = AVErrorString(got);
        continue;
      }
      if (got < 0) return Fail(AOut, "decoding failed: " + AVErrorString(got));
      const int64_t pts = FFrame->best_effort_timestamp;
      FFound = pts != AV_NOPTS_VALUE && pts >= FTarget;
      av::av_frame_unref(FLast.get());
      av::av_frame_move_ref(FLast.get(), FFrame.get());
    }
    return true;
  }

  void Picture(TPictureAt& AOut) {
    if (!FLast->data[0]) {
      Fail(AOut, "no picture could be decoded" + (FDamage.empty() ? std::string() : ": " + FDamage));
      return;
    }
    TRGBConvertContext rgb;
    if (!PictureToBitmap(rgb, *FLast)) {
      Fail(AOut, "the picture's pixel format cannot be converted");
      return;
    }
    const int64_t pts = FLast->best_effort_timestamp;
    AOut.PTS = pts == AV_NOPTS_VALUE
                   ? 0
                   : av::av_rescale_q(pts - FStartInStream, FStream->time_base, AV_TIME_BASE_Q);
    const TBitmap& bitmap = *rgb.Bitmap;
    const size_t row = static_cast<size_t>(bitmap.Width) * 3;
    AOut.Width = bitmap.Width;
    AOut.Height = bitmap.Height;
    AOut.Pixels.resize(row * bitmap.Height);
    for (int r = 0; r < bitmap.Height; ++r) std::memcpy(AOut.Pixels.data() + row * r, bitmap.Row(r), row);
    AOut.Result = TPictureAtResult::paFound;
  }

  AVFormatContext* FIc;
  const std::function<bool()>& FStop;
  std::string FFileName;
  AVStream* FStream = nullptr;
  CodecContextPtr FDec;
  FramePtr FFrame, FLast;  // FLast: the latest decoded picture
  PacketPtr FPkt;
  int64_t FTarget = 0;         // stream time base
  int64_t FStartInStream = 0;  // the file's start, stream time base
  bool FFound = false;
  std::string FDamage;  // the libraries' text for the last damaged packet
};

}  // namespace

TPictureAt DecodePictureAt(const std::string& AFileName, int64_t AAtMicroseconds,
                           const std::function<bool()>& AStopRequested) {
  TPictureAt out;
  AVFormatContext* raw = av::avformat_alloc_context();
  if (!raw) {
    out.ErrMsg = AFileName + ": " + AVErrorString(AVERROR(ENOMEM));
    return out;
  }
  raw->interrupt_callback = {InterruptCallback, const_cast<std::function<bool()>*>(&AStopRequested)};
  const int opened = OpenInput(&raw, ToAVFileName(AFileName), nullptr, nullptr);
  if (opened < 0) {
    out.Result =
        AStopRequested && AStopRequested() ? TPictureAtResult::paStopped : TPictureAtResult::paFailed;
    out.ErrMsg = OpenErrorMessage(AFileName, opened);
    return out;
  }
  const InputContextPtr ic(raw);
  if (const int found = FindStreamInfo(ic.get()); found < 0) {
    out.Result =
        AStopRequested && AStopRequested() ? TPictureAtResult::paStopped : TPictureAtResult::paFailed;
    out.ErrMsg = AVErrorText(AFileName, found);
    return out;
  }
  return TPictureSearch(ic.get(), AStopRequested, AFileName).Run(AAtMicroseconds);
}

}  // namespace media
