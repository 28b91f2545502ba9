// vornel-cli snapshot: saves one picture of a media file: the picture at the asked time, decoded on from
// the key frame before it, or with --keyframe the key frame itself, taken by the preview player (faster).
#include <unistd.h>

#include <CLI/CLI.hpp>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "base/paths.h"
#include "cli/command.h"
#include "cli/exact_snapshot.h"
#include "cli/stop_signals.h"
#include "media/ffmpeg_loader.h"
#include "player/snapshot/picture_writer.h"
#include "player/snapshot/snapshot.h"

namespace cli {
namespace {

struct SnapshotArgs {
  std::string file;
  double at = 0;
  player::TPictureType type = player::TPictureType::ptBMP;
  std::string out;
  bool keyframe = false;  // the preview player's key frame instead of the exact picture
};

SnapshotArgs args;
std::vector<std::string> files;  // FILE: one, before or after "--"
std::string typeName = "bmp";

void DefineSnapshot(CLI::App& command) {
  command.add_option("FILE", files, "the media file (after \"--\" even a name starting with \"-\")");
  command.add_option("--at", args.at, "the time in seconds (default 0; past the end: the last picture)")
      ->check(CLI::NonNegativeNumber)
      ->type_name("SECONDS");
  command.add_option("--type", typeName, "picture type (default bmp)")
      ->check(CLI::Validator(
          [](const std::string& AText) {
            player::TPictureType type;
            return player::ParsePictureType(AText, type)
                       ? std::string()
                       : "is one of bmp, jpg, gif, png, not '" + AText + "'";
          },
          ""))
      ->type_name("bmp|jpg|gif|png");
  command.add_option("--out", args.out, "folder (default: the snapshot folder)")->type_name("DIR");
  command.add_flag("--keyframe", args.keyframe, "the key frame at or before the time (faster)");
}

// Takes the snapshot while a stop signal can end it. The exact decode and the player notice a stop between
// their steps; an open or read blocked in the system (a pipe that never delivers) may not, so after a short
// grace the program ends itself. Nothing is written before the picture is complete, so nothing partial stays.
player::TSnapshotOutcome TakeSnapshotStoppable(const SnapshotArgs& a) {
  std::atomic<bool> finished{false};
  base::TWakeup& wake = StopSignalWakeup();
  std::thread watchdog([&finished, &wake] {
    using namespace std::chrono_literals;
    // Sleeps until the picture is done or a stop signal comes, then gives the work 2 s to notice.
    wake.Wait([&finished] { return finished || StopSignal(); });
    if (wake.WaitFor(2s, [&finished] { return finished.load(); })) return;
    std::fprintf(stderr, "vornel-cli: stopped\n");
    ::_exit(StoppedExitStatus());
  });
  const int64_t at = static_cast<int64_t>(a.at * 1000000.0);
  const auto stop = [] { return StopSignal() != 0; };
  player::TSnapshotOutcome o = a.keyframe ? player::TakeSnapshot(a.file, at, a.type, a.out, stop)
                                          : TakeExactSnapshot(a.file, at, a.type, a.out, stop);
  finished = true;
  wake.Notify();
  watchdog.join();
  return o;
}

// Loads the libraries, makes the folder and takes the picture; an error as an srFailed outcome.
player::TSnapshotOutcome LoadAndSnapshot(SnapshotArgs& a) {
  player::TSnapshotOutcome o;
  // No sound is played: SDL's silent driver unless the user chose one.
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  if (!media::Loader().Load(a.keyframe ? media::kPlayerLibraries : media::kConverterLibraries)) {
    o.ErrMsg = media::Loader().LastErrMsg();
    return o;
  }
  if (a.out.empty()) a.out = base::DefaultSnapshotFolder();
  if (!base::ForceDirectories(a.out)) {
    o.ErrMsg = "cannot create the folder " + a.out;
    return o;
  }
  if (StopSignal()) return o;
  return TakeSnapshotStoppable(a);
}

int RunSnapshot() {
  files.insert(files.end(), WordsAfterDashes().begin(), WordsAfterDashes().end());
  if (files.size() != 1)
    return UsageError(files.empty() ? "snapshot: FILE is missing" : "snapshot: only one FILE, please");
  args.file = files.front();
  player::ParsePictureType(typeName, args.type);
  SnapshotArgs& a = args;
  // From the start, so that a stop while the libraries load ends the command like one during the work.
  InstallStopSignals();
  const player::TSnapshotOutcome o = LoadAndSnapshot(a);
  RemoveStopSignals();
  if (StopSignal()) {
    // A picture saved before the request is whole; nothing else was written.
    std::fprintf(stderr, "vornel-cli: stopped\n");
    return StoppedExitStatus();
  }
  switch (o.Result) {
    case player::TSnapshotResult::srNoVideo:
      std::printf("%s has no video: no picture saved\n", a.file.c_str());
      return 1;
    case player::TSnapshotResult::srFailed:
      std::fprintf(stderr, "vornel-cli: %s\n", o.ErrMsg.c_str());
      return 1;
    case player::TSnapshotResult::srSaved:
      break;
  }
  std::printf("%s\n", o.FileName.c_str());
  std::fprintf(stderr, "picture at %.3f s, %dx%d\n", static_cast<double>(o.PTS) / 1e6, o.Width, o.Height);
  return 0;
}

const CommandRegistration kRegistration({
    "snapshot",
    "save the picture at a time of a media file as an image (--keyframe: the key frame at or before it, "
    "faster)",
    DefineSnapshot,
    RunSnapshot,
});

}  // namespace
}  // namespace cli
