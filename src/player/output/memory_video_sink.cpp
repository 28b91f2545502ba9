/*
 * Keeps an in-memory surface and counters under one mutex: the play thread calls the sink methods
 * to resize, fill or count, and the readers copy values out under the same lock, so any thread may
 * query. Overlays are only recorded by their time and rectangle, never painted into the surface.
 */
#include "player/output/memory_video_sink.h"

#include <algorithm>

namespace player {

bool TMemoryVideoSink::SetVideoMode(int width, int height, bool) {
  if (width <= 0 || height <= 0) return false;
  std::lock_guard lock(FLock);
  FWidth = width;
  FHeight = height;
  // Every mode change blanks the surface to black, so LitPixels is 0 until the next FillRect.
  FSurface.assign(static_cast<size_t>(width) * height, 0);
  ++FModeChanges;
  return true;
}

void TMemoryVideoSink::FillRect(const TRect& rect, uint32_t rgb) {
  std::lock_guard lock(FLock);
  // The rectangle is clipped to the surface: x = -5, w = 10 on a width of 4 gives columns 0 to 4.
  const int x0 = std::max(rect.x, 0), y0 = std::max(rect.y, 0);
  const int x1 = std::min(rect.x + rect.w, FWidth), y1 = std::min(rect.y + rect.h, FHeight);
  for (int y = y0; y < y1; ++y)
    std::fill(FSurface.begin() + static_cast<size_t>(y) * FWidth + x0,
              FSurface.begin() + static_cast<size_t>(y) * FWidth + x1, rgb);
}

void TMemoryVideoSink::DisplayOverlay(const TOverlay& overlay, const TRect& rect) {
  std::lock_guard lock(FLock);
  FShown.push_back(overlay.FPTS);
  FLastRect = rect;
}

void TMemoryVideoSink::Present() {
  std::lock_guard lock(FLock);
  ++FPresents;
}

void TMemoryVideoSink::PositionChanged() {
  std::lock_guard lock(FLock);
  ++FPositionChanges;
}

int TMemoryVideoSink::SurfaceWidth() const {
  std::lock_guard lock(FLock);
  return FWidth;
}
int TMemoryVideoSink::SurfaceHeight() const {
  std::lock_guard lock(FLock);
  return FHeight;
}
int TMemoryVideoSink::ModeChanges() const {
  std::lock_guard lock(FLock);
  return FModeChanges;
}
int TMemoryVideoSink::Presents() const {
  std::lock_guard lock(FLock);
  return FPresents;
}
int TMemoryVideoSink::PositionChanges() const {
  std::lock_guard lock(FLock);
  return FPositionChanges;
}
std::vector<double> TMemoryVideoSink::ShownPTS() const {
  std::lock_guard lock(FLock);
  return FShown;
}
uint32_t TMemoryVideoSink::Pixel(int x, int y) const {
  std::lock_guard lock(FLock);
  // Outside the surface reads as black.
  if (x < 0 || y < 0 || x >= FWidth || y >= FHeight) return 0;
  return FSurface[static_cast<size_t>(y) * FWidth + x];
}
int TMemoryVideoSink::LitPixels() const {
  std::lock_guard lock(FLock);
  return static_cast<int>(std::count_if(FSurface.begin(), FSurface.end(), [](uint32_t p) { return p != 0; }));
}
TRect TMemoryVideoSink::LastOverlayRect() const {
  std::lock_guard lock(FLock);
  return FLastRect;
}

}  // namespace player
