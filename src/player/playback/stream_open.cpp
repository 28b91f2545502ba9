// Opening one stream: its decoder, for audio the SDL device, then the stream's queue and thread.
// The log text "avcodec_open() failed." names the library call of the player's first version; it is the
// program's own message and stays as it is on purpose.
#include <cmath>

#include "media/codec.h"
#include "media/ff_logger.h"
#include "player/playback/video_state.h"

namespace player {

using media::TLogLevel;

bool TVideoState::StreamComponentOpen(int streamIndex) {
  if (streamIndex < 0 || streamIndex >= static_cast<int>(FFormatContext->nb_streams)) return false;
  AVStream* st = FFormatContext->streams[streamIndex];
  media::CodecContextPtr dec = OpenDecoder(st);
  if (!dec) return false;
  const AVMediaType type = st->codecpar->codec_type;
  if (type == AVMEDIA_TYPE_AUDIO && !OpenAudioDevice(*dec)) return false;
  st->discard = AVDISCARD_DEFAULT;
  switch (type) {
    case AVMEDIA_TYPE_AUDIO:
      StartAudio(streamIndex, st, std::move(dec));
      break;
    case AVMEDIA_TYPE_VIDEO:
      StartVideo(streamIndex, st, std::move(dec));
      break;
    case AVMEDIA_TYPE_SUBTITLE:
      StartSubtitle(streamIndex, st, std::move(dec));
      break;
    default:
      break;
  }
  WakeAll();  // the read thread's idea of full queues depends on which streams are open
  return true;
}

// The stream's decoder, set up from the player's decoding options; null (logged) when it cannot open.
media::CodecContextPtr TVideoState::OpenDecoder(AVStream* st) {
  const AVCodecParameters* par = st->codecpar;
  media::CodecContextPtr dec(av::avcodec_alloc_context3(nullptr));
  const AVCodec* codec = av::avcodec_find_decoder(par->codec_id);
  if (!dec || !codec || av::avcodec_parameters_to_context(dec.get(), par) < 0) {
    media::FFLogger().Log(FLogSender, TLogLevel::llError, "avcodec_open() failed.");
    return nullptr;
  }
  dec->pkt_timebase = st->time_base;
  dec->workaround_bugs = FSettings.WorkaroundBugs;
  dec->lowres = std::min<int>(FSettings.LowRes, codec->max_lowres);
  dec->idct_algo = FSettings.IDCTAlgo;
  if (FSettings.Fast) dec->flags2 |= AV_CODEC_FLAG2_FAST;
  const int er = FSettings.ErrorRecognition;
  dec->err_recognition =
      (er >= 1 ? AV_EF_CAREFUL : 0) | (er >= 2 ? AV_EF_COMPLIANT : 0) | (er >= 3 ? AV_EF_AGGRESSIVE : 0);
  dec->error_concealment = FSettings.ErrorConcealment;
  dec->thread_count = 1;
  if (media::OpenCodec(dec.get(), codec, nullptr, FLogSender) < 0) {
    media::FFLogger().Log(FLogSender, TLogLevel::llError, "avcodec_open() failed.");
    return nullptr;
  }
  return dec;
}

// Opens the SDL device for the decoder's rate and channels (paused until StartAudio); false (logged)
// when it cannot.
bool TVideoState::OpenAudioDevice(const AVCodecContext& dec) {
  std::string reason;
  if (!FAudioDevice.Open(dec.sample_rate, dec.ch_layout.nb_channels, *this, reason)) {
    media::FFLogger().Log(FLogSender, TLogLevel::llError, "SDL_OpenAudio() failed: %s", reason.c_str());
    return false;
  }
  FAudioChannels = FAudioDevice.Channels();
  FAudioFreq = FAudioDevice.Freq();
  return true;
}

void TVideoState::StartAudio(int streamIndex, AVStream* st, media::CodecContextPtr dec) {
  FAudioSt = st;
  FAudioDec = std::move(dec);
  FAudioDuration =
      st->duration != AV_NOPTS_VALUE ? av::av_rescale_q(st->duration, st->time_base, AV_TIME_BASE_Q) : -1;
  FAudioBufSize = 0;
  FAudioBufIndex = 0;
  FAudioPktPending = false;
  FAudioSrcFmt = AV_SAMPLE_FMT_NONE;
  FAudioDiffAvgCoef = std::exp(std::log(0.01) / AUDIO_DIFF_AVG_NB);
  FAudioDiffAvgCount = 0;
  FAudioDiffCum = 0;
  FAudioDiffThreshold = 2.0 * SDL_AUDIO_BUFFER_SIZE / FAudioFreq;
  FAudioFlushed = false;
  FAudioHeard.Forget();
  FAudioPrerollDeadline = av::av_gettime_relative() + std::llround(AUDIO_PREROLL_MAX * 1e6);
  FAudioQ.Init();
  FAudioStream = streamIndex;
  FAudioOpen = true;
  FAudioDevice.Start();
}

void TVideoState::StartVideo(int streamIndex, AVStream* st, media::CodecContextPtr dec) {
  FVideoSt = st;
  FVideoDec = std::move(dec);
  const AVRational rate = av::av_guess_frame_rate(FFormatContext, st, nullptr);
  FFrameDelay = rate.num > 0 && rate.den > 0 ? av_q2d(av_inv_q(rate)) : 0.04;
  {
    std::lock_guard lock(FPictQMutex);
    FFrameLastPTS = NAN;
    FFrameLastDelay = FFrameDelay;
  }
  FVideoCurrentPos = -1;
  FVideoThreadDone = false;
  FEndSignalled = false;
  FVideoQ.Init();
  FVideoStream = streamIndex;
  FVideoOpen = true;
  FVideoTid = std::thread([this] { VideoThread(); });
}

void TVideoState::StartSubtitle(int streamIndex, AVStream* st, media::CodecContextPtr dec) {
  FSubtitleSt = st;
  FSubtitleDec = std::move(dec);
  FSubtitleQ.Init();
  FSubtitleStream = streamIndex;
  FSubtitleTid = std::thread([this] { SubtitleThread(); });
}

}  // namespace player
