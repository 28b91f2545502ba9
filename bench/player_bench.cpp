// Plays generated 720p and 1080p clips for 10 s each through the preview player (SDL's dummy audio
// driver, an in-memory sink) and prints dropped pictures, time to the first picture and the A/V difference.
// Targets on the reference machine: no drops at 720p, under 1 % at 1080p, first picture within 150 ms,
// average A/V difference under 20 ms. Then the CPU time a paused player takes.
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <thread>

#include "base/main_thread.h"
#include "fixtures/player_clips.h"
#include "media/ffmpeg_loader.h"
#include "player/component/media_player.h"
#include "player/output/memory_video_sink.h"

namespace {

double ProcessCpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

// A paused player should sleep: the process's CPU time over 2 s paused on the 720p clip (the main
// thread sleeps too; events wait for it).
int PausedCpu() {
  player::TMediaPlayer mp;
  player::TMemoryVideoSink sink(1280, 720);
  mp.TriggerEventInMainThread = false;
  if (!mp.Open(fixtures::PlayerBenchClip(1280, 720, 10.0), &sink, true)) {
    std::fprintf(stderr, "%s\n", mp.LastErrMsg().c_str());
    return 1;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(500));  // the first pictures come through
  const double before = ProcessCpuSeconds();
  std::this_thread::sleep_for(std::chrono::seconds(2));
  const double used = ProcessCpuSeconds() - before;
  mp.Stop(true);
  std::printf("paused: %.1f ms CPU per second\n", used * 1000.0 / 2.0);
  return 0;
}

}  // namespace

int main() {
  media::SetupFloatingPoint();
  base::MainThread::bindCurrentThread();
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  if (!media::Loader().Load(media::kPlayerLibraries)) {
    std::fprintf(stderr, "%s\n", media::Loader().LastErrMsg().c_str());
    return 1;
  }
  const struct { int width, height; } sizes[] = {{1280, 720}, {1920, 1080}};
  std::printf("%-10s %8s %8s %8s %14s %12s\n", "clip", "shown", "dropped", "drop %", "first pic ms",
              "A/V diff ms");
  for (const auto& s : sizes) {
    const std::string clip = fixtures::PlayerBenchClip(s.width, s.height, 10.0);
    player::TMediaPlayer mp;
    player::TMemoryVideoSink sink(s.width, s.height);
    bool ended = false;
    mp.OnState = [&](player::TCustomPlayer*, player::TPlayState st) {
      if (st == player::TPlayState::psEnd || st == player::TPlayState::psStop) ended = true;
    };
    if (!mp.Open(clip, &sink, false)) {
      std::fprintf(stderr, "%s\n", mp.LastErrMsg().c_str());
      return 1;
    }
    base::MainThread::waitUntil([&] { return ended; }, std::chrono::seconds(30));
    const auto stats = mp.Stats();
    mp.Stop(true);
    const int total = stats.PicturesShown + stats.PicturesDropped;
    std::printf("%4dx%-5d %8d %8d %8.2f %14.1f %12.2f\n", s.width, s.height, stats.PicturesShown,
                stats.PicturesDropped, total ? 100.0 * stats.PicturesDropped / total : 0.0,
                stats.FirstPictureDelay * 1000.0, stats.AverageAVDiff * 1000.0);
  }
  return PausedCpu();
}
