#pragma once
// The live preview of a converting task: a small tool window that stays on top of all windows, sized to
// the first picture, captioned with the picture's time and moved by a left press anywhere in it. Each
// task that previews has its own; closing one ends only that task's preview.
#include <QImage>
#include <QPoint>
#include <QWidget>
#include <atomic>
#include <cstdint>
#include <memory>

#include "engine/converter/previewer.h"

namespace gui {

// The window itself; lives in the main thread.
class TPreviewWindow : public QWidget {
  Q_OBJECT

 public:
  TPreviewWindow();
  // The first picture sizes the window; later ones of another size are drawn as they are.
  void ShowFrame(const engine::TBitmap24& ABitmap, int64_t APTS);
  const QImage& Picture() const { return picture_; }

 signals:
  void closedByUser();

 protected:
  void paintEvent(QPaintEvent* AEvent) override;
  void mousePressEvent(QMouseEvent* AEvent) override;
  void mouseMoveEvent(QMouseEvent* AEvent) override;
  void mouseReleaseEvent(QMouseEvent* AEvent) override;
  void closeEvent(QCloseEvent* AEvent) override;

 private:
  QImage picture_;
  bool sized_ = false;
  bool dragging_ = false;  // moved by hand: the window system could not take over the move
  QPoint grab_;            // where the press was, relative to the window's top left corner
};

// The engine's view of one task's window. Called on the worker's thread; the window is created, painted
// and destroyed in the main thread while the worker waits.
class TQtPreviewer : public engine::TPreviewer {
 public:
  TQtPreviewer() = default;
  ~TQtPreviewer() override;
  bool PaintFrame(const engine::TBitmap24& ABitmap, int AFrameNumber, int64_t APTS) override;
  // The window while it exists (main thread only; for tests).
  TPreviewWindow* Window() const { return window_.get(); }

 private:
  std::unique_ptr<TPreviewWindow> window_;  // main thread
  std::atomic<bool> closed_{false};         // the user closed the window
};

// Makes every conversion component without a factory of its own show TQtPreviewer windows.
void InstallPreviewWindows();

}  // namespace gui
