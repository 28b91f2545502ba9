// The audio callback's side of the engine: decodes, converts to signed 16-bit and synchronises the
// sound, and hands it to the device (output/audio_device.h) at the player's volume.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "media/ff_logger.h"
#include "player/playback/video_state.h"

namespace player {

using media::TLogLevel;

// Fills the device's block: decoded sound (silence while there is none) at the player's volume.
void TVideoState::FillAudio(uint8_t* stream, int len) {
  const int64_t calledAt = av::av_gettime_relative();
  Shared.FAudioCallbackTime = calledAt;
  if (audio_preroll && calledAt < audio_preroll_deadline) {
    std::memset(stream, 0, len);
    return;
  }
  const int wanted = len;
  THandedSound handed;
  while (len > 0) {
    if (audio_buf_index >= audio_buf_size && !NextAudioBlock(handed)) {
      std::memset(stream, 0, len);
      return;
    }
    const int len1 = std::min<int>(audio_buf_size - audio_buf_index, len);
    MixBlock(stream, audio_buf + audio_buf_index, len1, Shared.FAudioVolume.load(), Shared.FMute);
    if (!audio_buf_silence) {
      if (handed.from < 0) handed.from = wanted - len;
      handed.bytes += len1;
    }
    len -= len1;
    stream += len1;
    audio_buf_index += len1;
  }
  NoteHandedSound(calledAt, handed);
}

// Makes the next block current in audio_buf: decoded sound, else a block of silence; false when the queue
// was aborted (the player closes).
bool TVideoState::NextAudioBlock(THandedSound& handed) {
  static const uint8_t kSilence[SDL_AUDIO_BUFFER_SIZE] = {};
  double pts = 0;
  int size = AudioDecodeFrame(&pts);
  if (audio_flushed) {  // what was handed before belongs to the old position
    audio_flushed = false;
    handed = THandedSound{};
  }
  if (size < 0) {
    if (audioq.aborted()) return false;
    audio_buf = const_cast<uint8_t*>(kSilence);
    size = sizeof kSilence;
    // The reader counts the end as reached once the last sound has been handed over.
    if (!audio_buf_silence.exchange(true)) reader_wake.Notify();
  } else {
    audio_buf_silence = false;
    if (show_audio != TShowAudio::saNone)
      sample_ring.Write(reinterpret_cast<int16_t*>(audio_buf), size / static_cast<int>(sizeof(int16_t)));
    size = SynchronizeAudio(reinterpret_cast<int16_t*>(audio_buf), size);
  }
  audio_buf_size = size;
  audio_buf_index = 0;
  return true;
}

// The device plays the block from now on: note where its sound starts and ends.
void TVideoState::NoteHandedSound(int64_t calledAt, const THandedSound& handed) {
  const double bytesPerSecond = 2.0 * audio_channels * audio_freq;
  const double end =
      audio_clock - (audio_buf_silence ? 0.0 : (audio_buf_size - audio_buf_index) / bytesPerSecond);
  const double startsAt = static_cast<double>(calledAt) / 1e6 + std::max(handed.from, 0) / bytesPerSecond;
  audio_heard.Handed(end - handed.bytes / bytesPerSecond, end, startsAt);
}

// Decodes one block into audio_buf; returns its size in bytes, or -1 when there is nothing to play now.
int TVideoState::AudioDecodeFrame(double* pts_ptr) {
  AVCodecContext* dec = audio_dec.get();
  for (;;) {
    const int got = av::avcodec_receive_frame(dec, audio_frame.get());
    if (got >= 0) {
      const int data_size = ConvertAudioFrame(audio_frame.get());
      if (data_size <= 0) continue;
      *pts_ptr = audio_clock;
      audio_clock = audio_clock + static_cast<double>(data_size) / (2.0 * audio_channels * audio_freq);
      return data_size;
    }
    if (got == AVERROR(EAGAIN) && audio_pkt_pending) {
      audio_pkt_pending = false;
      if (av::avcodec_send_packet(dec, audio_pkt.get()) < 0)
        media::FFLogger().Log(LogSender, TLogLevel::llInfo, "avcodec_decode_audio2() failed");
      av::av_packet_unref(audio_pkt.get());
      continue;
    }
    if (got != AVERROR(EAGAIN) && got != AVERROR_EOF)
      media::FFLogger().Log(LogSender, TLogLevel::llInfo, "avcodec_decode_audio2() failed");
    // The packet is used up: take the next one, without waiting.
    if (!TakeAudioPacket(dec)) return -1;
  }
}

// Converts a decoded frame to the device's signed 16-bit samples in audio_buf2 (audio_buf then points
// there); returns the bytes, or 0 when it gave nothing (the frame is released either way).
int TVideoState::ConvertAudioFrame(AVFrame* f) {
  if (f->format != audio_src_fmt || f->ch_layout.nb_channels != audio_src_channels ||
      f->sample_rate != audio_src_rate || !reformat_ctx) {
    SwrContext* swr = nullptr;
    AVChannelLayout out_layout{};
    av::av_channel_layout_default(&out_layout, audio_channels);
    const int made =
        av::swr_alloc_set_opts2(&swr, &out_layout, AV_SAMPLE_FMT_S16, audio_freq, &f->ch_layout,
                                static_cast<AVSampleFormat>(f->format), f->sample_rate, 0, nullptr);
    reformat_ctx.reset(swr);
    if (made < 0 || av::swr_init(swr) < 0) {
      const char* name = av::av_get_sample_fmt_name(static_cast<AVSampleFormat>(f->format));
      media::FFLogger().Log(LogSender, TLogLevel::llError,
                            "Cannot convert %s sample format to %s sample format", name ? name : "?",
                            av::av_get_sample_fmt_name(AV_SAMPLE_FMT_S16));
      reformat_ctx.reset();
      av::av_frame_unref(f);
      return 0;
    }
    audio_src_fmt = static_cast<AVSampleFormat>(f->format);
    audio_src_channels = f->ch_layout.nb_channels;
    audio_src_rate = f->sample_rate;
  }
  uint8_t* out[1] = {audio_buf2.data()};
  const int capacity = static_cast<int>(audio_buf2.size()) / (2 * audio_channels);
  const int samples = av::swr_convert(reformat_ctx.get(), out, capacity,
                                      const_cast<const uint8_t**>(f->extended_data), f->nb_samples);
  av::av_frame_unref(f);
  if (samples < 0) {
    media::FFLogger().Log(LogSender, TLogLevel::llError, "av_audio_convert() failed");
    return 0;
  }
  if (samples == 0) return 0;
  audio_buf = audio_buf2.data();
  return samples * 2 * audio_channels;
}

// Takes the next packet for the decoder, without waiting (a seek's marker flushes the decoder); false
// when there is none now, or while paused or closing.
bool TVideoState::TakeAudioPacket(AVCodecContext* dec) {
  if (paused || audioq.aborted()) return false;
  if (audioq.Get(audio_pkt.get(), false) != TQueueResult::qrPacket) return false;
  if (IsFlushPacket(audio_pkt.get())) {
    audio_heard.Flushed();
    audio_flushed = true;
    audio_pkt->data = nullptr;
    av::avcodec_flush_buffers(dec);
    if (reformat_ctx) av::swr_convert(reformat_ctx.get(), nullptr, 0, nullptr, 0);
    return true;
  }
  if (audio_pkt->size == 0) {
    av::av_packet_unref(audio_pkt.get());
    return true;
  }
  if (audio_pkt->pts != AV_NOPTS_VALUE) audio_clock = av_q2d(audio_st->time_base) * audio_pkt->pts;
  audio_pkt_pending = true;
  return true;
}

// Shortens or lengthens a block so that audio follows the master clock, when audio is not the master.
int TVideoState::SynchronizeAudio(int16_t* samples, int samples_size) {
  const int n = 2 * audio_channels;
  if (!((av_sync_type == Tav_sync_type::AV_SYNC_VIDEO_MASTER && video_open) ||
        av_sync_type == Tav_sync_type::AV_SYNC_EXTERNAL_CLOCK))
    return samples_size;
  const double diff = get_audio_clock() - get_master_clock();
  if (std::fabs(diff) >= AV_NOSYNC_THRESHOLD) {
    audio_diff_avg_count = 0;
    audio_diff_cum = 0;
    return samples_size;
  }
  audio_diff_cum = diff + audio_diff_avg_coef * audio_diff_cum;
  if (audio_diff_avg_count < AUDIO_DIFF_AVG_NB) {
    audio_diff_avg_count++;
    return samples_size;
  }
  const double avg_diff = audio_diff_cum * (1.0 - audio_diff_avg_coef);
  if (std::fabs(avg_diff) < audio_diff_threshold) return samples_size;
  int wanted_size = samples_size + static_cast<int>(diff * audio_freq) * n;
  const int min_size = ((samples_size * (100 - SAMPLE_CORRECTION_PERCENT_MAX) / 100) / n) * n;
  const int max_size = ((samples_size * (100 + SAMPLE_CORRECTION_PERCENT_MAX) / 100) / n) * n;
  wanted_size = std::clamp(wanted_size, min_size, max_size);
  if (wanted_size > static_cast<int>(audio_buf2.size()))
    wanted_size = static_cast<int>(audio_buf2.size()) / n * n;
  if (wanted_size > samples_size) {
    // Lengthen by repeating the last sample frame (the block lives in a buffer of AUDIO_BUF_BYTES).
    uint8_t* bytes = reinterpret_cast<uint8_t*>(samples);
    const uint8_t* last = bytes + samples_size - n;
    for (int pos = samples_size; pos + n <= wanted_size; pos += n) std::memcpy(bytes + pos, last, n);
  }
  return wanted_size;
}

}  // namespace player
