/*
 * Implements the player's video sink on two RGB32 images. The play thread draws into drawing_
 * through FillRect and DisplayOverlay, and each call widens dirty_. Present copies only the dirty
 * rectangle into presented_ and queues a repaint. paintEvent then scales presented_ into
 * SurfaceTarget on the UI thread. SetVideoMode has to come first: until then modeWidth_ is 0,
 * ToSurface gives an empty rectangle and nothing is drawn. Screen size and pixel ratio are noted
 * at construction and on show, and the client size on resize, in atomics that the play thread
 * reads.
 */
#include "gui/video_widget.h"

#include <QMetaObject>
#include <QPainter>
#include <QScreen>
#include <QWindow>
#include <algorithm>
#include <cmath>
#include <cstring>

#include "gui/yv12_image.h"

namespace gui {

TVideoWidget::TVideoWidget(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAutoFillBackground(false);
  NoteDesktop();
}

bool TVideoWidget::SetVideoMode(int width, int height, bool) {
  if (width <= 0 || height <= 0) return false;
  const double ratio = pixelRatio_;
  // With a ratio of 2, a 320 x 200 mode makes 640 x 400 image pixels. The images are reallocated
  // only when that size changes, but both are blackened on every call.
  const QSize pixels(static_cast<int>(std::lround(width * ratio)),
                     static_cast<int>(std::lround(height * ratio)));
  std::lock_guard lock(lock_);
  modeWidth_ = width;
  modeHeight_ = height;
  if (drawing_.size() != pixels) {
    drawing_ = QImage(pixels, QImage::Format_RGB32);
    presented_ = QImage(pixels, QImage::Format_RGB32);
  }
  drawing_.fill(Qt::black);
  presented_.fill(Qt::black);
  drawing_.setDevicePixelRatio(ratio);
  presented_.setDevicePixelRatio(ratio);
  // Both images are now identical, so there is nothing left to present.
  dirty_ = QRect();
  return true;
}

QRect TVideoWidget::ToSurface(const player::TRect& rect) const {
  if (modeWidth_ <= 0 || modeHeight_ <= 0) return {};
  // Edges are mapped, not sizes, so that neighbouring rectangles meet without gaps or overlaps.
  const double sx = static_cast<double>(drawing_.width()) / modeWidth_;
  const double sy = static_cast<double>(drawing_.height()) / modeHeight_;
  const int left = static_cast<int>(std::lround(rect.x * sx)),
            top = static_cast<int>(std::lround(rect.y * sy));
  const int right = static_cast<int>(std::lround((rect.x + rect.w) * sx));
  const int bottom = static_cast<int>(std::lround((rect.y + rect.h) * sy));
  // QRect's bottom-right corner is inclusive, hence the -1.
  return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

void TVideoWidget::FillRect(const player::TRect& rect, uint32_t rgb) {
  std::lock_guard lock(lock_);
  // The rectangle is clipped to the image so that the raw scanline writes below stay in bounds.
  const QRect area = ToSurface(rect).intersected(drawing_.rect());
  if (area.isEmpty()) return;
  const uint32_t pixel = 0xff000000u | rgb;
  // Called per pixel by the audio display: write directly rather than through a painter.
  for (int y = area.top(); y <= area.bottom(); ++y) {
    auto* line = reinterpret_cast<uint32_t*>(drawing_.scanLine(y));
    std::fill(line + area.left(), line + area.right() + 1, pixel);
  }
  // The union is a bounding rectangle, so two distant updates also copy everything between them.
  dirty_ |= area;
}

void TVideoWidget::DisplayOverlay(const player::TOverlay& overlay, const player::TRect& rect) {
  TYV12View view;
  view.Width = overlay.Width();
  view.Height = overlay.Height();
  for (int i = 0; i < 3; ++i) {
    view.Planes[i] = overlay.Plane(i);
    view.Pitches[i] = overlay.Pitch(i);
  }
  std::lock_guard lock(lock_);
  const QRect target = ToSurface(rect);
  DrawYV12(view, drawing_, target);
  dirty_ |= target.intersected(drawing_.rect());
}

void TVideoWidget::Present() {
  {
    std::lock_guard lock(lock_);
    if (dirty_.isEmpty()) return;
    // dirty_ always lies inside the image, and each RGB32 pixel takes 4 bytes.
    const int bytes = dirty_.width() * 4;
    for (int y = dirty_.top(); y <= dirty_.bottom(); ++y)
      std::memcpy(presented_.scanLine(y) + dirty_.left() * 4, drawing_.constScanLine(y) + dirty_.left() * 4,
                  static_cast<size_t>(bytes));
    dirty_ = QRect();
  }
  // One queued repaint at a time: a slow UI thread sees the newest surface, not a backlog of requests.
  if (!updateQueued_.exchange(true))
    QMetaObject::invokeMethod(
        this,
        [this] {
          // The flag is cleared before update(), so a Present arriving after this point queues a
          // new repaint.
          updateQueued_ = false;
          update();
        },
        Qt::QueuedConnection);
}

void TVideoWidget::PositionChanged() {
  // Queued so that update() runs on the widget's own thread, not on the play thread.
  QMetaObject::invokeMethod(
      this, [this] { update(); }, Qt::QueuedConnection);
}

QImage TVideoWidget::PresentedSurface() const {
  std::lock_guard lock(lock_);
  // A deep copy, so the caller's image is not changed when a later Present writes into presented_.
  return presented_.copy();
}

void TVideoWidget::Clear() {
  {
    std::lock_guard lock(lock_);
    drawing_.fill(Qt::black);
    presented_.fill(Qt::black);
    dirty_ = QRect();
  }
  update();
}

QRect TVideoWidget::SurfaceTarget() const {
  std::lock_guard lock(lock_);
  if (modeWidth_ <= 0 || modeHeight_ <= 0) return {};
  // Example: a 320 x 200 mode in a 400 x 400 widget fits as 400 x 250, placed at top 75.
  const QSize fitted = QSize(modeWidth_, modeHeight_).scaled(size(), Qt::KeepAspectRatio);
  return QRect(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
}

void TVideoWidget::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // Fetched before locking: SurfaceTarget takes lock_ itself, and std::mutex is not recursive.
  const QRect target = SurfaceTarget();
  std::lock_guard lock(lock_);
  if (presented_.isNull() || target.isEmpty()) {
    painter.fillRect(rect(), Qt::black);
    return;
  }
  // Black only where the surface does not cover the widget.
  const QRegion bars = QRegion(rect()).subtracted(target);
  for (const QRect& bar : bars) painter.fillRect(bar, Qt::black);
  const bool scaled = target.size() != QSize(modeWidth_, modeHeight_);
  // Smoothing is applied only when the picture is shown at a size other than the mode's.
  painter.setRenderHint(QPainter::SmoothPixmapTransform, scaled);
  painter.drawImage(target, presented_);
}

void TVideoWidget::resizeEvent(QResizeEvent* event) {
  // Kept in atomics so the play thread can read them through ClientWidth and ClientHeight without
  // touching the widget.
  clientWidth_ = width();
  clientHeight_ = height();
  QWidget::resizeEvent(event);
}

void TVideoWidget::showEvent(QShowEvent* event) {
  // Read again on show, so the ratio and desktop size follow the screen the widget appears on.
  NoteDesktop();
  QWidget::showEvent(event);
}

void TVideoWidget::NoteDesktop() {
  pixelRatio_ = devicePixelRatioF();
  const QScreen* screen = this->screen();
  if (screen == nullptr) return;
  desktopWidth_ = screen->geometry().width();
  desktopHeight_ = screen->geometry().height();
}

}  // namespace gui
