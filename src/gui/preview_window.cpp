/*
 * Shows the engine's preview pictures in a Qt window that TQtPreviewer owns. PaintFrame, called on
 * the worker's thread, waits in invokeAndWait while the main thread creates the window on first
 * use, connects its closedByUser to the atomic closed_, and shows the picture; the destructor
 * destroys the window the same way. Once the user has closed the window, PaintFrame returns false
 * and shows no more pictures.
 */
#include "gui/preview_window.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QWindow>

#include "base/main_thread.h"

namespace gui {

TPreviewWindow::TPreviewWindow()
    : QWidget(nullptr, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowCloseButtonHint) {
  setAttribute(Qt::WA_OpaquePaintEvent);  // every pixel is the picture's or black
}

void TPreviewWindow::ShowFrame(const engine::TBitmap24& ABitmap, int64_t APTS) {
  // A copy: the engine reuses the bitmap for its next picture.
  picture_ =
      QImage(ABitmap.Pixels.data(), ABitmap.Width, ABitmap.Height, ABitmap.Stride, QImage::Format_BGR888)
          .copy();
  // Only the first picture sizes, places and shows the window.
  if (!sized_) {
    sized_ = true;
    setFixedSize(ABitmap.Width, ABitmap.Height);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
      move(screen->availableGeometry().center() - QPoint(ABitmap.Width / 2, ABitmap.Height / 2));
    show();
  }
  setWindowTitle(QString::fromStdString(engine::PreviewCaption(APTS)));
  update();
}

void TPreviewWindow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // Black under the picture, so a smaller later picture leaves no stale pixels.
  painter.fillRect(rect(), Qt::black);
  painter.drawImage(0, 0, picture_);
}

void TPreviewWindow::mousePressEvent(QMouseEvent* AEvent) {
  if (AEvent->button() != Qt::LeftButton) return QWidget::mousePressEvent(AEvent);
  // As if the caption had been grabbed: the window system moves the window when it can.
  if (windowHandle() && windowHandle()->startSystemMove()) return;
  dragging_ = true;
  // The offset from the frame's top left corner, since move places the frame.
  grab_ = AEvent->globalPosition().toPoint() - frameGeometry().topLeft();
}

void TPreviewWindow::mouseMoveEvent(QMouseEvent* AEvent) {
  if (dragging_ && (AEvent->buttons() & Qt::LeftButton)) move(AEvent->globalPosition().toPoint() - grab_);
}

void TPreviewWindow::mouseReleaseEvent(QMouseEvent* AEvent) {
  if (AEvent->button() == Qt::LeftButton) dragging_ = false;
  QWidget::mouseReleaseEvent(AEvent);
}

void TPreviewWindow::closeEvent(QCloseEvent* AEvent) {
  AEvent->accept();  // hidden; the task's previewer destroys it
  emit closedByUser();
}

TQtPreviewer::~TQtPreviewer() {
  // The window is destroyed in the main thread while this thread waits.
  base::MainThread::invokeAndWait([this] { window_.reset(); });
}

bool TQtPreviewer::PaintFrame(const engine::TBitmap24& ABitmap, int, int64_t APTS) {
  // After a close, no further call crosses threads.
  if (closed_) return false;
  base::MainThread::invokeAndWait([&] {
    if (!window_) {
      window_ = std::make_unique<TPreviewWindow>();
      QObject::connect(window_.get(), &TPreviewWindow::closedByUser, [this] { closed_ = true; });
    }
    // Checked again: the user may have closed the window between the check above and this
    // main-thread call.
    if (!closed_) window_->ShowFrame(ABitmap, APTS);
  });
  return !closed_;
}

void InstallPreviewWindows() {
  // The factory makes a new previewer, and so a new window, on each call.
  engine::SetDefaultPreviewerFactory([] { return std::make_unique<TQtPreviewer>(); });
}

}  // namespace gui
