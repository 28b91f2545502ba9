/*
 * Opens an SDL audio device, left paused until Start, whose callback forwards to a TAudioSource.
 * MixBlock scales one block into the callback's buffer.
 */
#include "player/output/audio_device.h"

#include <cstring>

#include "media/av.h"

namespace player {
namespace {

void SDLCALL Callback(void* opaque, Uint8* stream, int len) {
  static_cast<TAudioSource*>(opaque)->FillAudio(stream, len);
}

}  // namespace

bool TAudioDevice::Open(int freq, int channels, TAudioSource& source, std::string& reason) {
  // Any earlier device is closed first.
  Close();
  SDL_AudioSpec wanted{}, spec{};
  wanted.freq = freq;
  wanted.format = AUDIO_S16SYS;
  wanted.channels = static_cast<Uint8>(channels == 1 ? 1 : 2);
  wanted.samples = SDL_AUDIO_BUFFER_SIZE;
  wanted.callback = &Callback;
  wanted.userdata = &source;
  if (freq <= 0 || channels <= 0) {
    reason = "no sample rate or channels";
    return false;
  }
  // SDL converts to the device's own format, so the callback always delivers signed 16-bit samples.
  FId = sdl::SDL_OpenAudioDevice(nullptr, 0, &wanted, &spec, 0);
  if (!FId) {
    reason = sdl::SDL_GetError();
    return false;
  }
  FHwBufSize = static_cast<int>(spec.size);
  // With no allowed changes, SDL converts to the hardware, so the requested channels and rate are
  // what the callback sees.
  FChannels = wanted.channels;
  FFreq = wanted.freq;
  return true;
}

void TAudioDevice::Start() {
  if (FId) sdl::SDL_PauseAudioDevice(FId, 0);
}

void TAudioDevice::Close() {
  if (FId) sdl::SDL_CloseAudioDevice(FId);
  FId = 0;
}

void MixBlock(uint8_t* stream, const uint8_t* block, int len, int volume, bool mute) {
  if (mute || volume <= 0) {
    std::memset(stream, 0, len);
  } else if (volume >= SDL_MIX_MAXVOLUME) {
    std::memcpy(stream, block, len);
  } else {
    // Below full volume SDL mixes into the buffer, so the buffer is zeroed first; the result is
    // then the scaled block alone.
    std::memset(stream, 0, len);
    sdl::SDL_MixAudioFormat(stream, block, AUDIO_S16SYS, len, volume);
  }
}

}  // namespace player
