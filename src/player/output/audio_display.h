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
  TSampleRing() : FSamples(SAMPLE_ARRAY_SIZE, 0) {}
  void Write(const int16_t* samples, int count);

 private:
  friend class TAudioPainter;
  mutable std::mutex FMutex;
  // -- Guarded by FMutex.
  std::vector<int16_t> FSamples;
  int FIndex = 0;  // where the next sample goes
};

// One drawing's view of the sound.
struct TAudioView {
  TShowAudio Mode = TShowAudio::saNone;
  TRect Area;        // the display area
  int Channels = 1;  // of the device
  bool Paused = false;
  // Sample frames from the sound heard now to the ring's newest (while playing; paused, the drawing holds
  // where it was).
  int HeardDelay = 0;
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

  int FLastIStart = 0;  // the ring position drawn last, kept while paused
  media::TxPtr FRDFT;
  av_tx_fn FRDFTFn = nullptr;
  int FRDFTBits = 0;
  std::vector<float> FRDFTData;
  std::vector<AVComplexFloat> FRDFTOut;
  int FXPos = 0;  // the spectrum's next column
};

}  // namespace player
