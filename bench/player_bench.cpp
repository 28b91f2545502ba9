// Plays generated 720p and 1080p clips for 10 s each through the preview player (SDL's dummy audio
// driver, an in-memory sink) and prints dropped pictures, time to the first picture and the A/V difference
// (the mean distance between a picture's stamp and the sound heard as it is shown). Targets on the
// reference machine: no drops at 720p, under 0.5 % at 1080p, first picture within 150 ms, A/V difference
// under 15 ms. Then how long a clip whose sound ends early takes to play (its pictures keep their pace
// after the sound: 8 s), and the CPU time a paused player takes. --repeat N plays the clips N times.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <thread>

#include "base/main_thread.h"
#include "fixtures/player_clips.h"
#include "player/component/media_player.h"
#include "player/output/memory_video_sink.h"
#include "player_setup.h"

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

// Plays the clip to its end; the wall-clock seconds it took, or a negative number when it did not open.
// `ended` outlives the call: the player still reports its stop through OnState.
double PlayToEnd(const std::string& clip, player::TMediaPlayer& mp, player::TMemoryVideoSink& sink,
                 bool& ended) {
  mp.OnState = [&](player::TCustomPlayer*, player::TPlayState st) {
    if (st == player::TPlayState::psEnd || st == player::TPlayState::psStop) ended = true;
  };
  const auto start = std::chrono::steady_clock::now();
  if (!mp.Open(clip, &sink, false)) {
    std::fprintf(stderr, "%s\n", mp.LastErrMsg().c_str());
    return -1;
  }
  base::MainThread::waitUntil([&] { return ended; }, std::chrono::seconds(30));
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

int PlayClips() {
  const struct { int width, height; } sizes[] = {{1280, 720}, {1920, 1080}};
  for (const auto& s : sizes) {
    bool ended = false;  // declared first: it outlives the player
    player::TMediaPlayer mp;
    player::TMemoryVideoSink sink(s.width, s.height);
    if (PlayToEnd(fixtures::PlayerBenchClip(s.width, s.height, 10.0), mp, sink, ended) < 0) return 1;
    const auto stats = mp.Stats();
    mp.Stop(true);
    const int total = stats.PicturesShown + stats.PicturesDropped;
    std::printf("%4dx%-5d %8d %8d %8.2f %14.1f %12.2f\n", s.width, s.height, stats.PicturesShown,
                stats.PicturesDropped, total ? 100.0 * stats.PicturesDropped / total : 0.0,
                stats.FirstPictureDelay * 1000.0, stats.AverageAVDiff * 1000.0);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  int repeat = 1;
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], "--repeat") == 0) repeat = std::max(1, std::atoi(argv[i + 1]));
  if (!bench::StartPlayerBench()) return 1;
  std::printf("%-10s %8s %8s %8s %14s %12s\n", "clip", "shown", "dropped", "drop %", "first pic ms",
              "A/V diff ms");
  for (int run = 0; run < repeat; ++run)
    if (PlayClips() != 0) return 1;
  {
    bool ended = false;
    player::TMediaPlayer mp;
    player::TMemoryVideoSink sink(160, 120);
    const double took = PlayToEnd(fixtures::PlayerShortSoundClip(), mp, sink, ended);
    const auto stats = mp.Stats();
    mp.Stop(true);
    if (took < 0) return 1;
    std::printf("sound ends at 1 s of 8 s: played in %.2f s, %d shown, %d dropped\n", took,
                stats.PicturesShown, stats.PicturesDropped);
  }
  return PausedCpu();
}
