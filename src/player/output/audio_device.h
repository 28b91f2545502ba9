#pragma once
// The sound card, through SDL2: a device that pulls blocks of signed 16-bit samples from a source on
// SDL's audio thread. The source is a small interface, so the device knows nothing of the engine.
#include <cstdint>
#include <string>

namespace player {

constexpr int SDL_AUDIO_BUFFER_SIZE = 1024;  // sample frames per callback

// Fills the device's buffer (len bytes) on SDL's audio thread.
class TAudioSource {
 public:
  virtual void FillAudio(uint8_t* stream, int len) = 0;

 protected:
  ~TAudioSource() = default;
};

class TAudioDevice {
 public:
  TAudioDevice() = default;
  ~TAudioDevice() { Close(); }
  TAudioDevice(const TAudioDevice&) = delete;
  TAudioDevice& operator=(const TAudioDevice&) = delete;

  // Opens the default device for `freq` and `channels` (mono stays mono, anything else is stereo), paused;
  // false with the reason (the device's or "no sample rate or channels").
  bool Open(int freq, int channels, TAudioSource& source, std::string& reason);
  // Starts the callbacks.
  void Start();
  // Stops the callbacks and closes the device; nothing once closed.
  void Close();
  // Of the open device (SDL converts to the card's own format).
  int Channels() const { return FChannels; }
  int Freq() const { return FFreq; }
  int HardwareBufferSize() const { return FHwBufSize; }  // bytes

 private:
  uint32_t FId = 0;  // SDL_AudioDeviceID; 0 while closed
  int FChannels = 0, FFreq = 0, FHwBufSize = 0;
};

// Copies one piece of a block into the device's buffer at the volume (0..128): silence when muted or at 0,
// the samples as they are at full volume.
void MixBlock(uint8_t* stream, const uint8_t* block, int len, int volume, bool mute);

}  // namespace player
