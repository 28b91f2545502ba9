#include "player/output/video_sink.h"

namespace player {

// Chroma planes are half size rounded up (5 x 3 gives 3 x 2); luma 16 and chroma 128 make black.
TOverlay::TOverlay(int width, int height) : FWidth(width), FHeight(height) {
  const int cw = (width + 1) / 2, ch = (height + 1) / 2;
  FPitches[0] = width;
  FPitches[1] = FPitches[2] = cw;
  FPlanes[0].assign(static_cast<size_t>(width) * height, 16);
  FPlanes[1].assign(static_cast<size_t>(cw) * ch, 128);
  FPlanes[2].assign(static_cast<size_t>(cw) * ch, 128);
}

}  // namespace player
