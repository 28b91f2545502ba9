/*
 * Draws the audio display from a ring of recent samples. Write stores samples circularly, and
 * Draw, holding the ring's mutex, picks a start index behind the write position and draws either
 * the waveform or one spectrum column. The painter keeps state between calls: the last start index
 * (reused while paused), its transform and the spectrum's column.
 */
#include "player/output/audio_display.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace player {
namespace {

// Gives a non-negative remainder, for example Mod(-3, 10) is 7, because the start index is found
// by subtracting from the write index.
int Mod(int a, int b) {
  a %= b;
  return a < 0 ? a + b : a;
}

}  // namespace

void TSampleRing::Write(const int16_t* samples, int count) {
  std::lock_guard lock(FMutex);
  while (count > 0) {
    // Copies up to the ring's end, wraps to 0 and continues, so a write longer than the ring keeps
    // only the newest samples.
    const int len = std::min(SAMPLE_ARRAY_SIZE - FIndex, count);
    std::memcpy(FSamples.data() + FIndex, samples, len * sizeof(int16_t));
    samples += len;
    FIndex += len;
    if (FIndex >= SAMPLE_ARRAY_SIZE) FIndex = 0;
    count -= len;
  }
}

void TAudioPainter::Draw(VideoSink& sink, const TSampleRing& ring, const TAudioView& view) {
  int bits = 1;
  while ((1 << bits) < 2 * view.Area.h) bits++;
  const int nbFreq = 1 << (bits - 1);
  std::lock_guard lock(ring.FMutex);
  const int start = StartIndex(ring, view, nbFreq);
  if (view.Mode == TShowAudio::saWave) {
    DrawWave(sink, ring, view, start);
  } else if (view.Mode == TShowAudio::saRDFT) {
    if (!DrawSpectrum(sink, ring, view, start, bits)) return;
  }
  sink.Present();
}

// Where the drawing starts in the ring: enough samples before the sound heard now to fill the area.
int TAudioPainter::StartIndex(const TSampleRing& ring, const TAudioView& view, int nbFreq) {
  if (view.Paused) return FLastIStart;
  int delay = view.HeardDelay;
  // Wave reads the area's width in frames and the spectrum reads 2 * nbFreq frames. Frames become
  // ring samples by multiplying by the channel count, since the ring interleaves channels.
  delay += view.Mode == TShowAudio::saWave ? view.Area.w : 2 * nbFreq;
  if (delay < view.Area.w) delay = view.Area.w;
  FLastIStart = Mod(ring.FIndex - delay * view.Channels, SAMPLE_ARRAY_SIZE);
  return FLastIStart;
}

void TAudioPainter::DrawWave(VideoSink& sink, const TSampleRing& ring, const TAudioView& view, int start) {
  const TRect& a = view.Area;
  const int channels = view.Channels;
  sink.FillRect(a, 0x000000);
  const int h = a.h / channels;
  // With h = 100, h2 = 45; a sample of 32767 gives y = (32767 * 45) >> 15 = 44, drawn up from the
  // centre line, and negative samples are drawn down from it.
  const int h2 = (h * 9) / 20;  // the largest amplitude gets 90 % of a channel's band
  for (int ch = 0; ch < channels; ++ch) {
    int i = start + ch;
    const int y1 = a.y + ch * h + (h / 2);
    for (int x = 0; x < a.w; ++x) {
      const int y = (ring.FSamples[i] * h2) >> 15;
      sink.FillRect({a.x + x, y < 0 ? y1 : y1 - y, 1, std::max(std::abs(y), 1)}, 0xffffff);
      i += channels;
      if (i >= SAMPLE_ARRAY_SIZE) i -= SAMPLE_ARRAY_SIZE;
    }
  }
  for (int ch = 1; ch < channels; ++ch) sink.FillRect({a.x, a.y + ch * h, a.w, 1}, 0x0000ff);
}

// The transform for 2^bits samples per channel; false when the libraries cannot make it.
bool TAudioPainter::PrepareTransform(int bits, int channels) {
  if (FRDFTBits == bits && FRDFT) return true;
  const int nbFreq = 1 << (bits - 1);
  AVTXContext* ctx = nullptr;
  const float scale = 1.0f;
  FRDFT.reset();
  if (av::av_tx_init(&ctx, &FRDFTFn, AV_TX_FLOAT_RDFT, 0, 1 << bits, &scale, AV_TX_UNALIGNED) < 0)
    return false;
  FRDFT.reset(ctx);
  FRDFTBits = bits;
  FRDFTData.assign(static_cast<size_t>(2 * nbFreq) * channels, 0);
  FRDFTOut.assign(static_cast<size_t>(nbFreq + 1) * channels, AVComplexFloat{0, 0});
  return true;
}

// One column of the spectrum, moving right while playing; false when the transform cannot be made.
bool TAudioPainter::DrawSpectrum(VideoSink& sink, const TSampleRing& ring, const TAudioView& view, int start,
                                 int bits) {
  const int channels = view.Channels;
  const int nbFreq = 1 << (bits - 1);
  if (!PrepareTransform(bits, channels)) return false;
  for (int ch = 0; ch < channels; ++ch) {
    float* data = FRDFTData.data() + static_cast<size_t>(2 * nbFreq) * ch;
    int i = start + ch;
    for (int x = 0; x < 2 * nbFreq; ++x) {
      // Weight 1 - w^2 with w running from -1 to just under 1 (a Welch window) tapers both ends of
      // the block.
      const double w = (x - nbFreq) * (1.0 / nbFreq);
      data[x] = static_cast<float>(ring.FSamples[i] * (1.0 - w * w));
      i += channels;
      if (i >= SAMPLE_ARRAY_SIZE) i -= SAMPLE_ARRAY_SIZE;
    }
    FRDFTFn(FRDFT.get(), FRDFTOut.data() + static_cast<size_t>(nbFreq + 1) * ch, data, sizeof(float));
  }
  const int height = view.Area.h;
  for (int y = 0; y < height; ++y) {
    const double w = 1 / std::sqrt(static_cast<double>(nbFreq));
    const AVComplexFloat& c0 = FRDFTOut[y];
    // The magnitude is scaled by 1/sqrt(nbFreq), square-rooted again and clamped to 255 below.
    // Channel 0 sets red, channel 1 (or channel 0 again for mono) sets green, and their mean sets
    // blue.
    int a = static_cast<int>(std::sqrt(w * std::sqrt(c0.re * c0.re + c0.im * c0.im)));
    int b = a;
    if (channels > 1) {
      const AVComplexFloat& c1 = FRDFTOut[static_cast<size_t>(nbFreq + 1) + y];
      b = static_cast<int>(std::sqrt(w * std::sqrt(c1.re * c1.re + c1.im * c1.im)));
    }
    a = std::min(a, 255);
    b = std::min(b, 255);
    sink.FillRect({FXPos, height - 1 - y, 1, 1}, static_cast<uint32_t>((a << 16) | (b << 8) | ((a + b) / 2)));
  }
  if (!view.Paused) FXPos++;
  if (FXPos >= view.Area.w) FXPos = view.Area.x;
  return true;
}

}  // namespace player
