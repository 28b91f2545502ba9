#include "player/output/sound_file.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "media/av.h"
#include "media/ffmpeg_loader.h"

namespace player {
namespace {

// The one notification sound that may be playing. A watcher thread closes its device once the queued
// samples have played, so the caller never waits for the sound.
class TSoundChannel {
 public:
  ~TSoundChannel() { Cut(); }

  bool Play(const std::string& path) {
    Cut();
    if (sdl::SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    SDL_AudioSpec spec{};
    Uint8* samples = nullptr;
    Uint32 length = 0;
    SDL_RWops* file = sdl::SDL_RWFromFile(path.c_str(), "rb");
    // SDL_LoadWAV_RW closes the file itself (freesrc = 1), also when it fails.
    if (file == nullptr || sdl::SDL_LoadWAV_RW(file, 1, &spec, &samples, &length) == nullptr) {
      sdl::SDL_QuitSubSystem(SDL_INIT_AUDIO);
      return false;
    }
    spec.callback = nullptr;  // queued samples instead of a callback
    spec.userdata = nullptr;
    const SDL_AudioDeviceID device = sdl::SDL_OpenAudioDevice(nullptr, 0, &spec, nullptr, 0);
    const bool queued = device != 0 && sdl::SDL_QueueAudio(device, samples, length) == 0;
    sdl::SDL_FreeWAV(samples);
    if (!queued) {
      if (device != 0) sdl::SDL_CloseAudioDevice(device);
      sdl::SDL_QuitSubSystem(SDL_INIT_AUDIO);
      return false;
    }
    sdl::SDL_PauseAudioDevice(device, 0);
    // The device's own buffer still holds up to one period after the queue runs dry.
    const auto tail = std::chrono::milliseconds(1000 * (spec.samples + 0LL) / std::max(spec.freq, 1) + 20);
    std::lock_guard lock(FLock);
    FCut = false;
    FFinished = false;
    FWatcher = std::thread([this, device, tail] { Watch(device, tail); });
    return true;
  }

  bool Wait(std::chrono::milliseconds timeout) {
    std::unique_lock lock(FLock);
    return FFinishedCv.wait_for(lock, timeout, [this] { return FFinished; });
  }

 private:
  void Watch(SDL_AudioDeviceID device, std::chrono::milliseconds tail) {
    // SDL tells nobody when its queue runs dry: look every 20 ms, but end at once when cut.
    while (!WaitCut(std::chrono::milliseconds(20)) && sdl::SDL_GetQueuedAudioSize(device) > 0) {
    }
    WaitCut(tail);
    sdl::SDL_CloseAudioDevice(device);
    sdl::SDL_QuitSubSystem(SDL_INIT_AUDIO);
    std::lock_guard lock(FLock);
    FFinished = true;
    FFinishedCv.notify_all();
  }

  // True when cut within the time.
  bool WaitCut(std::chrono::milliseconds time) {
    std::unique_lock lock(FLock);
    return FFinishedCv.wait_for(lock, time, [this] { return FCut.load(); });
  }

  // Stops the sound playing now, if any, and waits for its device to close.
  void Cut() {
    {
      std::lock_guard lock(FLock);
      FCut = true;
    }
    FFinishedCv.notify_all();
    if (FWatcher.joinable()) FWatcher.join();
  }

  std::atomic<bool> FCut{false};
  std::thread FWatcher;  // owned by the caller's thread (the UI thread)
  std::mutex FLock;
  std::condition_variable FFinishedCv;  // the sound has finished, or is cut
  bool FFinished = true;                // guarded by FLock
};

TSoundChannel& Channel() {
  // The loader is made first so that it outlives the channel: the channel's destructor still calls SDL.
  media::Loader();
  static TSoundChannel channel;
  return channel;
}

}  // namespace

bool PlaySoundFile(const std::string& path) {
  TSoundChannel& channel = Channel();
  if (!media::Loader().Load(media::TLibrary::lbSDL)) return false;
  return channel.Play(path);
}

bool WaitSoundFinished(std::chrono::milliseconds timeout) { return Channel().Wait(timeout); }

}  // namespace player
