// The preview's Qt video panel at 1080p, on Qt's offscreen platform.
// 1. Per picture: DisplayOverlay + Present (play thread) and the widget's paint (UI thread) of a 1920 x 1080
//    overlay, into the 200 x 124 panel and into larger surfaces (a live preview window, full screen).
// 2. A generated 1080p clip played through the player into the panel of a shown window, the UI thread
//    running Qt's loop: pictures shown and dropped.
// Target: well under one 40 ms picture period per picture, so the preview keeps up with 25 fps 1080p.
#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "base/main_thread.h"
#include "fixtures/player_clips.h"
#include "gui/main_thread_pump.h"
#include "gui/video_widget.h"
#include "media/ffmpeg_loader.h"
#include "player/component/media_player.h"

namespace {

// A moving gradient, so that no two pictures are alike.
void FillOverlay(player::TOverlay& overlay, int frame) {
  for (int y = 0; y < overlay.Height(); ++y)
    for (int x = 0; x < overlay.Width(); ++x)
      overlay.Plane(0)[y * overlay.Pitch(0) + x] = static_cast<uint8_t>(16 + (x + y + frame * 4) % 220);
  for (int p = 1; p < 3; ++p)
    for (int y = 0; y < (overlay.Height() + 1) / 2; ++y)
      for (int x = 0; x < (overlay.Width() + 1) / 2; ++x)
        overlay.Plane(p)[y * overlay.Pitch(p) + x] = static_cast<uint8_t>(64 + (x * p + y + frame) % 128);
}

struct TTimes {
  double mean = 0, worst = 0;
};
TTimes Summarise(std::vector<double> ms) {
  TTimes t;
  for (double v : ms) t.mean += v;
  t.mean /= static_cast<double>(ms.size());
  t.worst = *std::max_element(ms.begin(), ms.end());
  return t;
}

void TimeDrawing() {
  const struct {
    const char* name;
    int width, height;  // the panel and its surface
  } cases[] = {
      {"panel 200x124", 200, 124}, {"window 960x540", 960, 540}, {"full screen 1920x1080", 1920, 1080}};
  constexpr int kFrames = 100;
  std::vector<std::unique_ptr<player::TOverlay>> overlays;
  for (int i = 0; i < 4; ++i) {
    overlays.push_back(std::make_unique<player::TOverlay>(1920, 1080));
    FillOverlay(*overlays.back(), i);
  }
  std::printf("%-24s %12s %12s %12s %12s\n", "1080p overlay into", "draw ms", "draw worst", "paint ms",
              "paint worst");
  for (const auto& c : cases) {
    gui::TVideoWidget widget;
    widget.resize(c.width, c.height);
    widget.show();
    QApplication::processEvents();
    widget.SetVideoMode(c.width, c.height, false);
    // The player's letterbox for a 16:9 picture.
    const int h = std::min(c.height, c.width * 9 / 16) & ~1;
    const player::TRect rect{0, (c.height - h) / 2, c.width, h};
    std::vector<double> draw, paint;
    for (int i = 0; i < kFrames; ++i) {
      QElapsedTimer timer;
      timer.start();
      widget.DisplayOverlay(*overlays[i % overlays.size()], rect);
      widget.Present();
      draw.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
      timer.restart();
      widget.repaint();
      paint.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
    }
    const TTimes d = Summarise(draw), p = Summarise(paint);
    std::printf("%-24s %12.3f %12.3f %12.3f %12.3f\n", c.name, d.mean, d.worst, p.mean, p.worst);
  }
}

bool PlayIntoPanel() {
  if (!media::Loader().Load(media::kPlayerLibraries)) {
    std::fprintf(stderr, "%s\n", media::Loader().LastErrMsg().c_str());
    return false;
  }
  const std::string clip = fixtures::PlayerBenchClip(1920, 1080, 10.0);
  QWidget window;
  window.resize(801, 541);
  gui::TVideoWidget panel(&window);
  panel.setGeometry(590, 100, 200, 124);
  window.show();
  QApplication::processEvents();
  player::TMediaPlayer mp;
  bool ended = false;
  mp.OnState = [&](player::TCustomPlayer*, player::TPlayState st) {
    if (st == player::TPlayState::psEnd || st == player::TPlayState::psStop) ended = true;
  };
  if (!mp.Open(clip, &panel, false)) {
    std::fprintf(stderr, "%s\n", mp.LastErrMsg().c_str());
    return false;
  }
  QElapsedTimer timer;
  timer.start();
  while (!ended && timer.elapsed() < 30000) QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  const auto stats = mp.Stats();
  mp.Stop(true);
  const int total = stats.PicturesShown + stats.PicturesDropped;
  std::printf("\n1080p clip into the 200x124 panel: %d shown, %d dropped (%.2f %%), first picture %.1f ms\n",
              stats.PicturesShown, stats.PicturesDropped, total ? 100.0 * stats.PicturesDropped / total : 0.0,
              stats.FirstPictureDelay * 1000.0);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  media::SetupFloatingPoint();
  QApplication app(argc, argv);
  gui::ServeMainThreadFromQt();
  TimeDrawing();
  return PlayIntoPanel() ? 0 : 1;
}
