// vornel-cli snapshot: saves one picture of a media file: the picture at the asked time, decoded on from
// the key frame before it, or with --keyframe the key frame itself, taken by the preview player (faster).
#include <unistd.h>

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
#include "player/picture_writer.h"
#include "player/snapshot.h"

namespace cli {
namespace {

struct SnapshotArgs {
  std::string file;
  double at = 0;
  player::TPictureType type = player::TPictureType::ptBMP;
  std::string out;
  bool keyframe = false;  // the preview player's key frame instead of the exact picture
};

// Returns an empty string when the arguments are good, else the usage complaint.
std::string Parse(const CommandArgs& args, SnapshotArgs& parsed) {
  bool optionsEnded = false;  // after "--" every word is a file name, even one starting with "-"
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    const bool hasValue = i + 1 < args.size();
    if (!optionsEnded && a == "--") {
      optionsEnded = true;
    } else if (optionsEnded) {
      if (!parsed.file.empty()) return "only one FILE, please";
      parsed.file = a;
    } else if (a == "--keyframe") {
      parsed.keyframe = true;
    } else if (a == "--at" || a == "--type" || a == "--out") {
      if (!hasValue) return a + " needs a value";
      const std::string& v = args[++i];
      if (a == "--at") {
        char* end = nullptr;
        parsed.at = std::strtod(v.c_str(), &end);
        if (v.empty() || *end || parsed.at < 0) return "--at wants seconds (0 or more), not '" + v + "'";
      } else if (a == "--type") {
        if (!player::ParsePictureType(v, parsed.type))
          return "--type is one of bmp, jpg, gif, png, not '" + v + "'";
      } else {
        parsed.out = v;
      }
    } else if (!a.empty() && a[0] == '-') {
      return "unknown option '" + a + "'";
    } else if (parsed.file.empty()) {
      parsed.file = a;
    } else {
      return "only one FILE, please";
    }
  }
  return parsed.file.empty() ? "FILE is missing" : "";
}

// Takes the snapshot while a stop signal can end it. The exact decode and the player notice a stop between
// their steps; an open or read blocked in the system (a pipe that never delivers) may not, so after a short
// grace the program ends itself. Nothing is written before the picture is complete, so nothing partial stays.
player::TSnapshotOutcome TakeSnapshotStoppable(const SnapshotArgs& a) {
  std::atomic<bool> finished{false};
  InstallStopSignals();
  std::thread watchdog([&finished] {
    using namespace std::chrono_literals;
    while (!finished && !StopSignal()) std::this_thread::sleep_for(20ms);
    for (int i = 0; i < 100 && !finished; ++i) std::this_thread::sleep_for(20ms);
    if (finished) return;
    std::fprintf(stderr, "vornel-cli: stopped\n");
    ::_exit(StoppedExitStatus());
  });
  const int64_t at = static_cast<int64_t>(a.at * 1000000.0);
  const auto stop = [] { return StopSignal() != 0; };
  player::TSnapshotOutcome o = a.keyframe ? player::TakeSnapshot(a.file, at, a.type, a.out, stop)
                                          : TakeExactSnapshot(a.file, at, a.type, a.out, stop);
  finished = true;
  watchdog.join();
  RemoveStopSignals();
  return o;
}

int RunSnapshot(const CommandArgs& args) {
  SnapshotArgs a;
  if (const std::string problem = Parse(args, a); !problem.empty()) return UsageError("snapshot: " + problem);
  // No sound is played: SDL's silent driver unless the user chose one.
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  if (!media::Loader().Load(a.keyframe ? media::kPlayerLibraries : media::kConverterLibraries)) {
    std::fprintf(stderr, "vornel-cli: %s\n", media::Loader().LastErrMsg().c_str());
    return 1;
  }
  if (a.out.empty()) a.out = base::DefaultSnapshotFolder();
  if (!base::ForceDirectories(a.out)) {
    std::fprintf(stderr, "vornel-cli: cannot create the folder %s\n", a.out.c_str());
    return 1;
  }

  const player::TSnapshotOutcome o = TakeSnapshotStoppable(a);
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
    "snapshot [--at SECONDS] [--keyframe] [--type bmp|jpg|gif|png] [--out DIR] [--] FILE",
    "save the picture at a time of a media file as an image (--keyframe: the key frame at or before it, "
    "faster)",
    &RunSnapshot,
});

}  // namespace
}  // namespace cli
