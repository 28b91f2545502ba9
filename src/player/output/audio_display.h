#pragma once
// Drawing for files without picture: the waveform and the spectrum of the sound being heard, from a ring
// of the latest samples handed to the device. The painter knows only the ring and the sink; the engine
// tells it where the sound heard now lies in the ring.
#include <cstdint>
#include <mutex>
#include <vector>

#include "media/av.h"
#include "media/av_handles.h"
#include "player/output/video_sink.h"
#include "player/types/player_types.h"

namespace player {

constexpr int SAMPLE_ARRAY_SIZE = 2 * 65536;

// The latest samples handed to the device (interleaved signed 16-bit): the audio callback writes, the
// play thread draws from it.
class TSampleRing {
 public:
  TSampleRing() : samples_(SAMPLE_ARRAY_SIZE, 0) {}
  void Write(const int16_t* samples, int count);

 private:
  friend class TAudioPainter;
  mutable std::mutex mutex_;
  // -- Guarded by mutex_.
  std::vector<int16_t> samples_;
  int index_ = 0;  // where the next sample goes
};

// One drawing's view of the sound.
struct TAudioView {
  TShowAudio mode = TShowAudio::saNone;
  TRect area;        // the display area
  int channels = 1;  // of the device
  bool paused = false;
  // Sample frames from the sound heard now to the ring's newest (while playing; paused, the drawing holds
  // where it was).
  int heardDelay = 0;
};

// Draws into the sink and presents it. Play thread only; keeps the spectrum's transform and its column.
class TAudioPainter {
 public:
  void Draw(VideoSink& sink, const TSampleRing& ring, const TAudioView& view);

 private:
  int StartIndex(const TSampleRing& ring, const TAudioView& view, int nbFreq);
  void DrawWave(VideoSink& sink, const TSampleRing& ring, const TAudioView& view, int start);
  bool DrawSpectrum(VideoSink& sink, const TSampleRing& ring, const TAudioView& view, int start, int bits);
  bool PrepareTransform(int bits, int channels);

  int last_i_start = 0;  // the ring position drawn last, kept while paused
  media::TxPtr rdft;
  av_tx_fn rdft_fn = nullptr;
  int rdft_bits = 0;
  std::vector<float> rdft_data;
  std::vector<AVComplexFloat> rdft_out;
  int xpos = 0;  // the spectrum's next column
};

}  // namespace player
