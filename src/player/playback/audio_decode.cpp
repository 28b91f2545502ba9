// The audio callback's side of the engine: decodes, converts to signed 16-bit and synchronises the
// sound, and hands it to the device (output/FAudioDevice.h) at the player's volume.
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
  FShared.FAudioCallbackTime = calledAt;
  if (FAudioPreroll && calledAt < FAudioPrerollDeadline) {
    std::memset(stream, 0, len);
    return;
  }
  const int wanted = len;
  THandedSound handed;
  while (len > 0) {
    if (FAudioBufIndex >= FAudioBufSize && !NextAudioBlock(handed)) {
      std::memset(stream, 0, len);
      return;
    }
    const int len1 = std::min<int>(FAudioBufSize - FAudioBufIndex, len);
    MixBlock(stream, FAudioBuf + FAudioBufIndex, len1, FShared.FAudioVolume.load(), FShared.FMute);
    if (!FAudioBufSilence) {
      if (handed.From < 0) handed.From = wanted - len;
      handed.Bytes += len1;
    }
    len -= len1;
    stream += len1;
    FAudioBufIndex += len1;
  }
  NoteHandedSound(calledAt, handed);
}

// Makes the next block current in FAudioBuf: decoded sound, else a block of silence; false when the queue
// was aborted (the player closes).
bool TVideoState::NextAudioBlock(THandedSound& handed) {
  static const uint8_t kSilence[SDL_AUDIO_BUFFER_SIZE] = {};
  double pts = 0;
  int size = AudioDecodeFrame(&pts);
  if (FAudioFlushed) {  // what was handed before belongs to the old position
    FAudioFlushed = false;
    handed = THandedSound{};
  }
  if (size < 0) {
    if (FAudioQ.Aborted()) return false;
    FAudioBuf = const_cast<uint8_t*>(kSilence);
    size = sizeof kSilence;
    // The reader counts the end as reached once the last sound has been handed over.
    if (!FAudioBufSilence.exchange(true)) FReaderWake.Notify();
  } else {
    FAudioBufSilence = false;
    if (FShowAudio != TShowAudio::saNone)
      FSampleRing.Write(reinterpret_cast<int16_t*>(FAudioBuf), size / static_cast<int>(sizeof(int16_t)));
    size = SynchronizeAudio(reinterpret_cast<int16_t*>(FAudioBuf), size);
  }
  FAudioBufSize = size;
  FAudioBufIndex = 0;
  return true;
}

// The device plays the block from now on: note where its sound starts and ends.
void TVideoState::NoteHandedSound(int64_t calledAt, const THandedSound& handed) {
  const double bytesPerSecond = 2.0 * FAudioChannels * FAudioFreq;
  const double end =
      FAudioClock - (FAudioBufSilence ? 0.0 : (FAudioBufSize - FAudioBufIndex) / bytesPerSecond);
  const double startsAt = static_cast<double>(calledAt) / 1e6 + std::max(handed.From, 0) / bytesPerSecond;
  FAudioHeard.Handed(end - handed.Bytes / bytesPerSecond, end, startsAt);
}

// Decodes one block into FAudioBuf; returns its size in bytes, or -1 when there is nothing to play now.
int TVideoState::AudioDecodeFrame(double* ptsPtr) {
  AVCodecContext* dec = FAudioDec.get();
  for (;;) {
    const int got = av::avcodec_receive_frame(dec, FAudioFrame.get());
    if (got >= 0) {
      const int dataSize = ConvertAudioFrame(FAudioFrame.get());
      if (dataSize <= 0) continue;
      *ptsPtr = FAudioClock;
      FAudioClock = FAudioClock + static_cast<double>(dataSize) / (2.0 * FAudioChannels * FAudioFreq);
      return dataSize;
    }
    if (got == AVERROR(EAGAIN) && FAudioPktPending) {
      FAudioPktPending = false;
      if (av::avcodec_send_packet(dec, FAudioPkt.get()) < 0)
        media::FFLogger().Log(FLogSender, TLogLevel::llInfo, "avcodec_decode_audio2() failed");
      av::av_packet_unref(FAudioPkt.get());
      continue;
    }
    if (got != AVERROR(EAGAIN) && got != AVERROR_EOF)
      media::FFLogger().Log(FLogSender, TLogLevel::llInfo, "avcodec_decode_audio2() failed");
    // The packet is used up: take the next one, without waiting.
    if (!TakeAudioPacket(dec)) return -1;
  }
}

// Converts a decoded frame to the device's signed 16-bit samples in FAudioBuf2 (FAudioBuf then points
// there); returns the bytes, or 0 when it gave nothing (the frame is released either way).
int TVideoState::ConvertAudioFrame(AVFrame* f) {
  if (f->format != FAudioSrcFmt || f->ch_layout.nb_channels != FAudioSrcChannels ||
      f->sample_rate != FAudioSrcRate || !FReformatCtx) {
    SwrContext* swr = nullptr;
    AVChannelLayout outLayout{};
    av::av_channel_layout_default(&outLayout, FAudioChannels);
    const int made =
        av::swr_alloc_set_opts2(&swr, &outLayout, AV_SAMPLE_FMT_S16, FAudioFreq, &f->ch_layout,
                                static_cast<AVSampleFormat>(f->format), f->sample_rate, 0, nullptr);
    FReformatCtx.reset(swr);
    if (made < 0 || av::swr_init(swr) < 0) {
      const char* name = av::av_get_sample_fmt_name(static_cast<AVSampleFormat>(f->format));
      media::FFLogger().Log(FLogSender, TLogLevel::llError,
                            "Cannot convert %s sample format to %s sample format", name ? name : "?",
                            av::av_get_sample_fmt_name(AV_SAMPLE_FMT_S16));
      FReformatCtx.reset();
      av::av_frame_unref(f);
      return 0;
    }
    FAudioSrcFmt = static_cast<AVSampleFormat>(f->format);
    FAudioSrcChannels = f->ch_layout.nb_channels;
    FAudioSrcRate = f->sample_rate;
  }
  uint8_t* out[1] = {FAudioBuf2.data()};
  const int capacity = static_cast<int>(FAudioBuf2.size()) / (2 * FAudioChannels);
  const int samples = av::swr_convert(FReformatCtx.get(), out, capacity,
                                      const_cast<const uint8_t**>(f->extended_data), f->nb_samples);
  av::av_frame_unref(f);
  if (samples < 0) {
    media::FFLogger().Log(FLogSender, TLogLevel::llError, "av_audio_convert() failed");
    return 0;
  }
  if (samples == 0) return 0;
  FAudioBuf = FAudioBuf2.data();
  return samples * 2 * FAudioChannels;
}

// Takes the next packet for the decoder, without waiting (a seek's marker flushes the decoder); false
// when there is none now, or while paused or closing.
bool TVideoState::TakeAudioPacket(AVCodecContext* dec) {
  if (FPaused || FAudioQ.Aborted()) return false;
  if (FAudioQ.Get(FAudioPkt.get(), false) != TQueueResult::qrPacket) return false;
  if (IsFlushPacket(FAudioPkt.get())) {
    FAudioHeard.Flushed();
    FAudioFlushed = true;
    FAudioPkt->data = nullptr;
    av::avcodec_flush_buffers(dec);
    if (FReformatCtx) av::swr_convert(FReformatCtx.get(), nullptr, 0, nullptr, 0);
    return true;
  }
  if (FAudioPkt->size == 0) {
    av::av_packet_unref(FAudioPkt.get());
    return true;
  }
  if (FAudioPkt->pts != AV_NOPTS_VALUE) FAudioClock = av_q2d(FAudioSt->time_base) * FAudioPkt->pts;
  FAudioPktPending = true;
  return true;
}

// Shortens or lengthens a block so that audio follows the master clock, when audio is not the master.
int TVideoState::SynchronizeAudio(int16_t* samples, int samplesSize) {
  const int n = 2 * FAudioChannels;
  if (!((FAVSyncType == Tav_sync_type::AV_SYNC_VIDEO_MASTER && FVideoOpen) ||
        FAVSyncType == Tav_sync_type::AV_SYNC_EXTERNAL_CLOCK))
    return samplesSize;
  const double diff = GetAudioClock() - GetMasterClock();
  if (std::fabs(diff) >= AV_NOSYNC_THRESHOLD) {
    FAudioDiffAvgCount = 0;
    FAudioDiffCum = 0;
    return samplesSize;
  }
  FAudioDiffCum = diff + FAudioDiffAvgCoef * FAudioDiffCum;
  if (FAudioDiffAvgCount < AUDIO_DIFF_AVG_NB) {
    FAudioDiffAvgCount++;
    return samplesSize;
  }
  const double avgDiff = FAudioDiffCum * (1.0 - FAudioDiffAvgCoef);
  if (std::fabs(avgDiff) < FAudioDiffThreshold) return samplesSize;
  int wantedSize = samplesSize + static_cast<int>(diff * FAudioFreq) * n;
  const int minSize = ((samplesSize * (100 - SAMPLE_CORRECTION_PERCENT_MAX) / 100) / n) * n;
  const int maxSize = ((samplesSize * (100 + SAMPLE_CORRECTION_PERCENT_MAX) / 100) / n) * n;
  wantedSize = std::clamp(wantedSize, minSize, maxSize);
  if (wantedSize > static_cast<int>(FAudioBuf2.size()))
    wantedSize = static_cast<int>(FAudioBuf2.size()) / n * n;
  if (wantedSize > samplesSize) {
    // Lengthen by repeating the last sample frame (the block lives in a buffer of AUDIO_BUF_BYTES).
    uint8_t* bytes = reinterpret_cast<uint8_t*>(samples);
    const uint8_t* last = bytes + samplesSize - n;
    for (int pos = samplesSize; pos + n <= wantedSize; pos += n) std::memcpy(bytes + pos, last, n);
  }
  return wantedSize;
}

}  // namespace player
