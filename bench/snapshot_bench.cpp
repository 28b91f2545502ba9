// Times a snapshot both ways on generated 720p clips (key frames 12 and 250 pictures apart): the exact
// picture (media::DecodePictureAt, decoding on from the key frame) and the preview player's key frame
// (player::TakeSnapshot, which also writes a BMP). Prints milliseconds and the time of the picture found.
#include <chrono>
#include <cstdio>
#include <filesystem>

#include "fixtures/media_fixtures.h"
#include "media/picture_at.h"
#include "player/snapshot/snapshot.h"
#include "player_setup.h"

namespace {

double MsSince(std::chrono::steady_clock::time_point AStart) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - AStart).count();
}

}  // namespace

int main() {
  if (!bench::StartPlayerBench()) return 1;
  const std::string out = fixtures::FixtureDir() + "/snapshot_bench";
  std::filesystem::create_directories(out);
  std::printf("%-8s %6s %12s %10s %14s %10s\n", "gop", "at s", "exact ms", "exact at", "key frame ms",
              "key at");
  for (const int gop : {12, 250}) {
    const std::string clip = fixtures::MakeClip({.name = "snapshot_bench.avi",
                                                 .width = 1280,
                                                 .height = 720,
                                                 .seconds = 10.0,
                                                 .video_bitrate = 4000000,
                                                 .audio_codec = "",
                                                 .gop_size = gop});
    for (const double at : {0.5, 5.4, 9.9}) {
      const int64_t us = static_cast<int64_t>(at * 1e6);
      auto start = std::chrono::steady_clock::now();
      const media::TPictureAt exact = media::DecodePictureAt(clip, us);
      const double exactMs = MsSince(start);
      start = std::chrono::steady_clock::now();
      const player::TSnapshotOutcome key = player::TakeSnapshot(clip, us, player::TPictureType::ptBMP, out);
      const double keyMs = MsSince(start);
      std::printf("%-8d %6.1f %12.1f %10.3f %14.1f %10.3f\n", gop, at, exactMs, exact.PTS / 1e6, keyMs,
                  key.PTS / 1e6);
    }
  }
  std::filesystem::remove_all(out);
  return 0;
}
