#include <array>
#include <cmath>

#include "base/text.h"
#include "engine/ffmpeg/custom_ffmpeg.h"
#include "engine/ffmpeg/file_entries.h"
#include "engine/ffmpeg/signs_of_life.h"
#include "media/av_error.h"
#include "media/codec.h"
#include "media/ff_logger.h"
#include "media/unicode_io.h"

namespace engine {

namespace {

// A blocked open or read returns as soon as the task is told to stop.
// Each call is also a sign of life: the libraries make it at every read, however long a read takes.
int InterruptCallback(void* AOpaque) {
  Beat();
  return static_cast<std::atomic<bool>*>(AOpaque)->load() ? 1 : 0;
}

int Strictness(const TFFOptions& AOptions, AVMediaType AType) {
  const AVCodecContext* ctx = AOptions.Created() ? AOptions.CodecContext(AType) : nullptr;
  return ctx ? ctx->strict_std_compliance : FF_COMPLIANCE_NORMAL;
}

}  // namespace

void TCustomFFmpeg::ClearPendingInputSettings() {
  Fvideo_channel = 0;
  Fvideo_codec_name.clear();
  Faudio_codec_name.clear();
  Fsubtitle_codec_name.clear();
}

bool TCustomFFmpeg::OpenInputFile(const std::string& AFileName) {
  // The settings given for this input never carry over to the next one, whatever happens.
  struct TClearPending {
    TCustomFFmpeg& Self;
    ~TClearPending() { Self.ClearPendingInputSettings(); }
  } clearPending{*this};

  const AVInputFormat* fmt = nullptr;
  if (!TakeAskedInputFormat(fmt)) return false;
  auto entry = std::make_unique<TInputFileEntry>();
  entry->FileName = AFileName;
  entry->ctx = av::avformat_alloc_context();
  if (!entry->ctx) throw FFmpegException("avformat_alloc_context failed");
  entry->ctx->interrupt_callback = {InterruptCallback, &FBroken};
  media::DictPtr options(InputOpenOptions(entry->ctx, fmt != nullptr));
  std::array<const AVCodec*, 3> forced{};
  if (!ForceInputDecoders(entry->ctx, forced) || !OpenInputContext(*entry, fmt, options) ||
      !SelectProgram(entry->ctx) || !ReadStreamInfo(*entry))
    return false;
  const int64_t timestamp = SeekToStartTime(*entry);
  if (!SetupInputDecoders(*entry, forced)) return false;
  AddOpenedInput(std::move(entry), timestamp);
  return true;
}

// The format asked for with "f" applies to this input only.
bool TCustomFFmpeg::TakeAskedInputFormat(const AVInputFormat*& AFormat) {
  if (Flast_asked_format.empty()) return true;
  AFormat = av::av_find_input_format(Flast_asked_format.c_str());
  if (!AFormat) FLastErrMsg = base::Format("Unknown input format: \"%s\"", Flast_asked_format.c_str());
  Flast_asked_format.clear();
  return AFormat != nullptr;
}

AVDictionary* TCustomFFmpeg::InputOpenOptions(AVFormatContext* ACtx, bool AFormatForced) {
  AVDictionary* options = nullptr;
  // Raw and capture formats need to be told what the data holds; detected formats ignore these.
  if (AFormatForced) {
    av::av_dict_set_int(&options, "sample_rate", Faudio_sample_rate, 0);
    av::av_dict_set_int(&options, "channels", Faudio_channels, 0);
    if (Fframe_width > 0 && Fframe_height > 0)
      av::av_dict_set(&options, "video_size", base::Format("%dx%d", Fframe_width, Fframe_height).c_str(), 0);
    if (Fframe_pix_fmt != AV_PIX_FMT_NONE)
      av::av_dict_set(&options, "pixel_format", av::av_get_pix_fmt_name(Fframe_pix_fmt), 0);
    if (Fvideo_channel) av::av_dict_set_int(&options, "channel", Fvideo_channel, 0);
    if (!Fvideo_standard.empty()) av::av_dict_set(&options, "standard", Fvideo_standard.c_str(), 0);
  }
  if (Fframe_rate.num > 0 && Fframe_rate.den > 0)
    av::av_dict_set(&options, "framerate", base::Format("%d/%d", Fframe_rate.num, Fframe_rate.den).c_str(),
                    0);
  if (Floop_input) av::av_dict_set(&options, "loop", "1", 0);
  ApplyFormatOptions(ACtx, AV_OPT_FLAG_DECODING_PARAM, &options);
  return options;
}

// Decoders named for this input (video, audio, subtitle) replace the detected ones.
bool TCustomFFmpeg::ForceInputDecoders(AVFormatContext* ACtx, std::array<const AVCodec*, 3>& AForced) {
  try {
    const std::string* names[3] = {&Fvideo_codec_name, &Faudio_codec_name, &Fsubtitle_codec_name};
    const AVMediaType types[3] = {AVMEDIA_TYPE_VIDEO, AVMEDIA_TYPE_AUDIO, AVMEDIA_TYPE_SUBTITLE};
    for (int i = 0; i < 3; ++i)
      if (LookupCodec(*names[i], types[i], false, Strictness(FOptions, types[i])) != AV_CODEC_ID_NONE)
        AForced[i] = av::avcodec_find_decoder_by_name(names[i]->c_str());
  } catch (const std::exception& e) {
    FLastErrMsg = e.what();
    return false;
  }
  if (AForced[0]) ACtx->video_codec_id = AForced[0]->id;
  if (Fpgmyuv_compatibility_hack) ACtx->video_codec_id = AV_CODEC_ID_PGMYUV;
  if (AForced[1]) ACtx->audio_codec_id = AForced[1]->id;
  if (AForced[2]) ACtx->subtitle_codec_id = AForced[2]->id;
  // Reads block (no AVFMT_FLAG_NONBLOCK): a source without data waits inside the read, which the task's
  // stop flag interrupts through the interrupt callback, instead of answering EAGAIN to a loop that
  // could only ask again on a timer.
  return true;
}

bool TCustomFFmpeg::OpenInputContext(TInputFileEntry& AEntry, const AVInputFormat* AFormat,
                                     media::DictPtr& AOptions) {
  AVDictionary* options = AOptions.release();
  const int opened = media::OpenInput(&AEntry.ctx, media::ToAVFileName(AEntry.FileName), AFormat, &options);
  AOptions.reset(options);
  if (opened >= 0) return true;
  AEntry.ctx = nullptr;  // freed by the failed open
  FLastErrMsg = media::OpenErrorMessage(AEntry.FileName, opened);
  return false;
}

// With a program id asked for, only that program's streams are read.
bool TCustomFFmpeg::SelectProgram(AVFormatContext* AIc) {
  if (!Fopt_programid) return true;
  bool found = false;
  for (unsigned i = 0; i < AIc->nb_streams; ++i) AIc->streams[i]->discard = AVDISCARD_ALL;
  for (unsigned p = 0; p < AIc->nb_programs; ++p) {
    AVProgram* program = AIc->programs[p];
    if (program->id != Fopt_programid) {
      program->discard = AVDISCARD_ALL;
      continue;
    }
    found = true;
    for (unsigned j = 0; j < program->nb_stream_indexes; ++j)
      AIc->streams[program->stream_index[j]]->discard = AVDISCARD_DEFAULT;
  }
  if (!found) {
    FLastErrMsg = "Specified program id not found";
    return false;
  }
  Fopt_programid = 0;
  return true;
}

bool TCustomFFmpeg::ReadStreamInfo(const TInputFileEntry& AEntry) {
  const int found = media::FindStreamInfo(AEntry.ctx);
  if (found >= 0 || Fverbose < 0) return true;
  FLastErrMsg = base::Format("%s: could not find codec parameters", AEntry.FileName.c_str());
  LogMsg(media::TLogLevel::llVerbose, FLastErrMsg);
  return false;
}

// Seeks to the start time asked for; returns that time on the file's clock (microseconds).
int64_t TCustomFFmpeg::SeekToStartTime(const TInputFileEntry& AEntry) {
  AVFormatContext* ic = AEntry.ctx;
  int64_t timestamp = Fstart_time;
  if (ic->start_time != AV_NOPTS_VALUE) timestamp += ic->start_time;
  if (Fstart_time != 0) {
    if (av::av_seek_frame(ic, -1, timestamp, AVSEEK_FLAG_BACKWARD) < 0 && Fverbose > 0)
      LogMsg(media::TLogLevel::llVerbose,
             base::Format("%s: could not seek to position %0.3f", AEntry.FileName.c_str(),
                          static_cast<double>(timestamp) / AV_TIME_BASE));
  }
  Fstart_time = 0;
  return timestamp;
}

// A decoder context per stream, filled from the stream and the decoding options; opened when the
// conversion starts.
bool TCustomFFmpeg::SetupInputDecoders(TInputFileEntry& AEntry,
                                       const std::array<const AVCodec*, 3>& AForced) {
  AVFormatContext* ic = AEntry.ctx;
  AEntry.dec.resize(ic->nb_streams);
  AEntry.forced_decoder.assign(ic->nb_streams, nullptr);
  AEntry.dec_opts.assign(ic->nb_streams, nullptr);
  try {
    for (unsigned i = 0; i < ic->nb_streams; ++i) {
      AVStream* st = ic->streams[i];
      const AVMediaType type = st->codecpar->codec_type;
      if (type < AVMEDIA_TYPE_UNKNOWN || type > AVMEDIA_TYPE_ATTACHMENT)
        throw FFmpegException("invalid codec_type");
      const AVCodec* forcedCodec = type == AVMEDIA_TYPE_VIDEO      ? AForced[0]
                                   : type == AVMEDIA_TYPE_AUDIO    ? AForced[1]
                                   : type == AVMEDIA_TYPE_SUBTITLE ? AForced[2]
                                                                   : nullptr;
      AEntry.forced_decoder[i] = forcedCodec;
      media::CodecContextPtr dec(av::avcodec_alloc_context3(forcedCodec));
      if (!dec) throw FFmpegException("avcodec_alloc_context3 failed");
      av::avcodec_parameters_to_context(dec.get(), st->codecpar);
      dec->thread_count = Fthread_count;
      dec->pkt_timebase = st->time_base;
      if (type == AVMEDIA_TYPE_VIDEO || type == AVMEDIA_TYPE_AUDIO || type == AVMEDIA_TYPE_SUBTITLE)
        ApplyCodecOptions(dec.get(), type, AV_OPT_FLAG_DECODING_PARAM, &AEntry.dec_opts[i]);
      AEntry.dec[i] = std::move(dec);
      ReadInputParameters(AEntry, static_cast<int>(i));
    }
  } catch (const std::exception& e) {
    FLastErrMsg = e.what();
    return false;
  }
  return true;
}

// The input joins the task with its time offset and scales; its duration may lengthen the expected one.
void TCustomFFmpeg::AddOpenedInput(std::unique_ptr<TInputFileEntry> AEntry, int64_t AStartTimestamp) {
  AVFormatContext* ic = AEntry->ctx;
  if (ic->duration != AV_NOPTS_VALUE && ic->duration > FTotalOutputDuration)
    FTotalOutputDuration = ic->duration;

  const size_t index = Finput_files.size();
  AEntry->ts_offset = Fcopy_ts ? Finput_ts_offset : Finput_ts_offset - AStartTimestamp;
  if (index < Finput_files_ts_scale.size()) AEntry->ts_scale = Finput_files_ts_scale[index];
  if (Finput_files_ts_offset.size() <= index) Finput_files_ts_offset.resize(index + 1);
  Finput_files_ts_offset[index] = AEntry->ts_offset;

  if (Fverbose >= 0) av::av_dump_format(ic, static_cast<int>(index), AEntry->FileName.c_str(), 0);
  Finput_files.push_back(std::move(AEntry));
}

// Reads the stream's parameters back into the option state, so that an output opened next defaults to
// the input's size, rate and format.
void TCustomFFmpeg::ReadInputParameters(TInputFileEntry& AEntry, int AStreamIndex) {
  AVStream* st = AEntry.ctx->streams[AStreamIndex];
  AVCodecContext* dec = AEntry.dec[AStreamIndex].get();
  switch (dec->codec_type) {
    case AVMEDIA_TYPE_VIDEO: {
      Fframe_width = dec->width;
      Fframe_height = dec->height;
      AVRational aspect = st->sample_aspect_ratio.num ? st->sample_aspect_ratio : dec->sample_aspect_ratio;
      if (Fframe_width * Fframe_height != 0) {
        const double sar = aspect.num ? av_q2d(aspect) : 1.0;
        Fframe_aspect_ratio = static_cast<float>(sar * Fframe_width / Fframe_height);
      } else if (aspect.num == 0) {
        Fframe_aspect_ratio = 4.0f / 3.0f;
      }
      if (dec->pix_fmt == AV_PIX_FMT_NONE) dec->pix_fmt = static_cast<AVPixelFormat>(0);
      Fframe_pix_fmt = dec->pix_fmt;
      AVRational rate = st->r_frame_rate.num ? st->r_frame_rate : st->avg_frame_rate;
      if (rate.num && rate.den && dec->framerate.num && av_cmp_q(rate, dec->framerate) != 0 && Fverbose >= 0)
        LogMsg(media::TLogLevel::llInfo,
               base::Format(
                   "Seems stream %d codec frame rate differs from container frame rate: %2.2f (%d/%d) -> "
                   "%2.2f (%d/%d)",
                   static_cast<int>(AStreamIndex), av_q2d(dec->framerate), dec->framerate.num,
                   dec->framerate.den, av_q2d(rate), rate.num, rate.den));
      Fframe_rate = rate;
      if (Fvideo_disable)
        st->discard = AVDISCARD_ALL;
      else if (Fvideo_discard)
        st->discard = static_cast<AVDiscard>(Fvideo_discard);
      break;
    }
    case AVMEDIA_TYPE_AUDIO:
      Fchannel_layout = dec->ch_layout.order == AV_CHANNEL_ORDER_NATIVE ? dec->ch_layout.u.mask : 0;
      Faudio_channels = dec->ch_layout.nb_channels;
      Faudio_sample_rate = dec->sample_rate;
      Faudio_sample_fmt = dec->sample_fmt;
      if (Faudio_disable) st->discard = AVDISCARD_ALL;
      break;
    case AVMEDIA_TYPE_SUBTITLE:
      if (Fsubtitle_disable) st->discard = AVDISCARD_ALL;
      break;
    default:
      break;
  }
}

}  // namespace engine
