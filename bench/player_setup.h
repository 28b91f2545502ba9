#pragma once
// The start of a benchmark that plays or snapshots through the preview player: masked floating-point
// exceptions, this thread as the main thread, SDL's dummy audio driver (no sound on a real device) and
// the player's libraries. False (said on stderr) when the libraries do not load.
#include <cstdio>
#include <cstdlib>

#include "base/main_thread.h"
#include "media/ffmpeg_loader.h"

namespace bench {

inline bool StartPlayerBench() {
  media::SetupFloatingPoint();
  base::MainThread::bindCurrentThread();
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  if (!media::Loader().Load(media::kPlayerLibraries)) {
    std::fprintf(stderr, "%s\n", media::Loader().LastErrMsg().c_str());
    return false;
  }
  return true;
}

}  // namespace bench
