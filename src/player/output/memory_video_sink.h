#pragma once
// A display surface in memory: records what the player shows, for tests, benchmarks and the CLI.
#include <mutex>
#include <vector>

#include "player/output/video_sink.h"

namespace player {

class TMemoryVideoSink : public VideoSink {
 public:
  TMemoryVideoSink(int clientWidth = 0, int clientHeight = 0)
      : FClientW(clientWidth), FClientH(clientHeight) {}

  int ClientWidth() const override { return FClientW; }
  int ClientHeight() const override { return FClientH; }
  bool SetVideoMode(int width, int height, bool fullScreen) override;
  void FillRect(const TRect& rect, uint32_t rgb) override;
  void DisplayOverlay(const TOverlay& overlay, const TRect& rect) override;
  void Present() override;
  void PositionChanged() override;

  // What has been recorded (any thread).
  int SurfaceWidth() const;
  int SurfaceHeight() const;
  int ModeChanges() const;
  int Presents() const;
  int PositionChanges() const;
  // The presentation times of the overlays shown, one entry per DisplayOverlay call.
  std::vector<double> ShownPTS() const;
  // The surface pixel (0xRRGGBB) as last filled; overlays are not painted into the surface.
  uint32_t Pixel(int x, int y) const;
  // Pixels of the surface that are not black.
  int LitPixels() const;
  TRect LastOverlayRect() const;

 private:
  const int FClientW, FClientH;
  mutable std::mutex FLock;
  // -- Guarded by FLock.
  int FWidth = 0, FHeight = 0;
  std::vector<uint32_t> FSurface;
  std::vector<double> FShown;
  TRect FLastRect;
  int FModeChanges = 0, FPresents = 0, FPositionChanges = 0;
};

}  // namespace player
