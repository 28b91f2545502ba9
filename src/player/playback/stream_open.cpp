// Opening one stream: its decoder, for audio the SDL device, then the stream's queue and thread.
// The log text "avcodec_open() failed." names the library call of the player's first version; it is the
// program's own message and stays as it is on purpose.
#include <cmath>

#include "media/codec.h"
#include "media/ff_logger.h"
#include "player/playback/video_state.h"

namespace player {

using media::TLogLevel;

bool TVideoState::StreamComponentOpen(int stream_index) {
  if (stream_index < 0 || stream_index >= static_cast<int>(ic->nb_streams)) return false;
  AVStream* st = ic->streams[stream_index];
  media::CodecContextPtr dec = OpenDecoder(st);
  if (!dec) return false;
  const AVMediaType type = st->codecpar->codec_type;
  if (type == AVMEDIA_TYPE_AUDIO && !OpenAudioDevice(*dec)) return false;
  st->discard = AVDISCARD_DEFAULT;
  switch (type) {
    case AVMEDIA_TYPE_AUDIO:
      StartAudio(stream_index, st, std::move(dec));
      break;
    case AVMEDIA_TYPE_VIDEO:
      StartVideo(stream_index, st, std::move(dec));
      break;
    case AVMEDIA_TYPE_SUBTITLE:
      StartSubtitle(stream_index, st, std::move(dec));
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
    media::FFLogger().Log(LogSender, TLogLevel::llError, "avcodec_open() failed.");
    return nullptr;
  }
  dec->pkt_timebase = st->time_base;
  dec->workaround_bugs = Settings.WorkaroundBugs;
  dec->lowres = std::min<int>(Settings.LowRes, codec->max_lowres);
  dec->idct_algo = Settings.IDCTAlgo;
  if (Settings.Fast) dec->flags2 |= AV_CODEC_FLAG2_FAST;
  const int er = Settings.ErrorRecognition;
  dec->err_recognition =
      (er >= 1 ? AV_EF_CAREFUL : 0) | (er >= 2 ? AV_EF_COMPLIANT : 0) | (er >= 3 ? AV_EF_AGGRESSIVE : 0);
  dec->error_concealment = Settings.ErrorConcealment;
  dec->thread_count = 1;
  if (media::OpenCodec(dec.get(), codec, nullptr, LogSender) < 0) {
    media::FFLogger().Log(LogSender, TLogLevel::llError, "avcodec_open() failed.");
    return nullptr;
  }
  return dec;
}

// Opens the SDL device for the decoder's rate and channels (paused until StartAudio); false (logged)
// when it cannot.
bool TVideoState::OpenAudioDevice(const AVCodecContext& dec) {
  std::string reason;
  if (!audio_device.Open(dec.sample_rate, dec.ch_layout.nb_channels, *this, reason)) {
    media::FFLogger().Log(LogSender, TLogLevel::llError, "SDL_OpenAudio() failed: %s", reason.c_str());
    return false;
  }
  audio_channels = audio_device.Channels();
  audio_freq = audio_device.Freq();
  return true;
}

void TVideoState::StartAudio(int stream_index, AVStream* st, media::CodecContextPtr dec) {
  audio_st = st;
  audio_dec = std::move(dec);
  AudioDuration =
      st->duration != AV_NOPTS_VALUE ? av::av_rescale_q(st->duration, st->time_base, AV_TIME_BASE_Q) : -1;
  audio_buf_size = 0;
  audio_buf_index = 0;
  audio_pkt_pending = false;
  audio_src_fmt = AV_SAMPLE_FMT_NONE;
  audio_diff_avg_coef = std::exp(std::log(0.01) / AUDIO_DIFF_AVG_NB);
  audio_diff_avg_count = 0;
  audio_diff_cum = 0;
  audio_diff_threshold = 2.0 * SDL_AUDIO_BUFFER_SIZE / audio_freq;
  audio_flushed = false;
  audio_heard.Forget();
  audio_preroll_deadline = av::av_gettime_relative() + std::llround(AUDIO_PREROLL_MAX * 1e6);
  audioq.Init();
  audio_stream = stream_index;
  audio_open = true;
  audio_device.Start();
}

void TVideoState::StartVideo(int stream_index, AVStream* st, media::CodecContextPtr dec) {
  video_st = st;
  video_dec = std::move(dec);
  const AVRational rate = av::av_guess_frame_rate(ic, st, nullptr);
  frame_delay = rate.num > 0 && rate.den > 0 ? av_q2d(av_inv_q(rate)) : 0.04;
  {
    std::lock_guard lock(pictq_mutex);
    frame_last_pts = NAN;
    frame_last_delay = frame_delay;
  }
  video_current_pos = -1;
  video_thread_done = false;
  end_signalled = false;
  videoq.Init();
  video_stream = stream_index;
  video_open = true;
  video_tid = std::thread([this] { VideoThread(); });
}

void TVideoState::StartSubtitle(int stream_index, AVStream* st, media::CodecContextPtr dec) {
  subtitle_st = st;
  subtitle_dec = std::move(dec);
  subtitleq.Init();
  subtitle_stream = stream_index;
  subtitle_tid = std::thread([this] { SubtitleThread(); });
}

}  // namespace player
