#pragma once
// The preview's display surface: the player draws into it from its play thread (VideoSink), the widget
// paints the last presented surface on the UI thread. The surface has the size the player asked for
// (in device pixels, so pictures stay sharp on high-DPI screens); the widget shows it scaled to fit,
// letterboxed on black, when the two sizes differ. A full-screen mode is a surface of the desktop's size;
// the widget does not take over the screen by itself.
#include <atomic>
#include <mutex>

#include <QImage>
#include <QWidget>

#include "player/output/video_sink.h"

namespace gui {

class TVideoWidget : public QWidget, public player::VideoSink {
  Q_OBJECT

 public:
  explicit TVideoWidget(QWidget* parent = nullptr);

  // VideoSink, called on the player's play thread.
  int ClientWidth() const override { return clientWidth_; }
  int ClientHeight() const override { return clientHeight_; }
  int DesktopWidth() const override { return desktopWidth_; }
  int DesktopHeight() const override { return desktopHeight_; }
  bool SetVideoMode(int width, int height, bool fullScreen) override;
  void FillRect(const player::TRect& rect, uint32_t rgb) override;
  void DisplayOverlay(const player::TOverlay& overlay, const player::TRect& rect) override;
  void Present() override;
  void PositionChanged() override;

  // The surface as last presented (null before the first mode); any thread.
  QImage PresentedSurface() const;
  // Where the presented surface lands inside the widget, in widget coordinates.
  QRect SurfaceTarget() const;
  // Clears the picture, for example when the player has stopped.
  void Clear();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  QRect ToSurface(const player::TRect& rect) const;  // lock_ held
  void NoteDesktop();

  std::atomic<int> clientWidth_{0}, clientHeight_{0};
  std::atomic<int> desktopWidth_{0}, desktopHeight_{0};
  std::atomic<double> pixelRatio_{1.0};
  std::atomic<bool> updateQueued_{false};

  mutable std::mutex lock_;
  // -- Guarded by lock_. The play thread draws into drawing_; Present copies what changed to presented_,
  // which paintEvent shows. drawing_ keeps its pixels between frames: the audio display adds one column
  // at a time.
  QImage drawing_;
  QImage presented_;
  QRect dirty_;
  int modeWidth_ = 0, modeHeight_ = 0;  // the surface size the player asked for, its own units
};

}  // namespace gui
