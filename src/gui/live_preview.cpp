/*
 * Carries preview pictures from conversion threads to the main window. TQtPreviewer, made by the
 * factory that InstallLivePreview sets, copies each engine bitmap and blocks its worker until the
 * main thread has stored it in the TLivePictures singleton, keyed by the previewer's address. The
 * store emits changed, and each TLivePreviewPane follows by showing, hiding and repainting itself,
 * one grid cell per entry. A previewer's destructor removes its entry in the same blocking way.
 */
#include "gui/live_preview.h"

#include <QEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "base/main_thread.h"

namespace gui {

TLivePictures& TLivePictures::Instance() {
  static TLivePictures* pictures = new TLivePictures;  // lives as long as the program
  return *pictures;
}

void TLivePictures::Show(const void* AOwner, QImage APicture, int64_t APTS) {
  const QString caption = QString::fromStdString(engine::PreviewCaption(APTS));
  const auto it = std::find_if(entries_.begin(), entries_.end(),
                               [AOwner](const TEntry& AEntry) { return AEntry.Owner == AOwner; });
  // An owner already present keeps its place, so cells do not shuffle as frames arrive.
  if (it == entries_.end())
    entries_.push_back({AOwner, std::move(APicture), caption});
  else
    *it = {AOwner, std::move(APicture), caption};
  emit changed();
}

void TLivePictures::Remove(const void* AOwner) {
  const auto gone = std::remove_if(entries_.begin(), entries_.end(),
                                   [AOwner](const TEntry& AEntry) { return AEntry.Owner == AOwner; });
  // When nothing was removed, no signal is sent.
  if (gone == entries_.end()) return;
  entries_.erase(gone, entries_.end());
  emit changed();
}

TLivePreviewPane::TLivePreviewPane(QWidget* AParent) : QWidget(AParent) {
  setObjectName(QStringLiteral("livePreview"));
  setAccessibleName(QStringLiteral("实时预览"));
  setAttribute(Qt::WA_OpaquePaintEvent);  // every pixel is a picture's or black
  hide();
  connect(&TLivePictures::Instance(), &TLivePictures::changed, this, [this] { Follow(); });
  // shownCount_ starts at -1, so this first call sets the visibility and the description even with
  // no entries.
  Follow();
}

void TLivePreviewPane::Follow() {
  const int count = static_cast<int>(TLivePictures::Instance().Entries().size());
  if (count != shownCount_) {
    shownCount_ = count;
    setVisible(count > 0);
    // Raised so it lies above its sibling widgets.
    if (count > 0) raise();
    setAccessibleDescription(count > 1 ? QStringLiteral("%1 个任务的转换画面").arg(count)
                                       : QStringLiteral("正在转换的画面"));
  }
  // A new picture with an unchanged count still needs a repaint.
  if (count > 0) update();
}

std::vector<QRect> TLivePreviewPane::Cells() const {
  const int count = static_cast<int>(TLivePictures::Instance().Entries().size());
  std::vector<QRect> cells;
  if (count == 0) return cells;
  // With 5 entries there are 3 columns and 2 rows, and cells are width/3 by height/2, filled row
  // by row with the last row one short. Integer division can leave a few pixels unused at the
  // right and bottom.
  const int columns = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(count))));
  const int rows = (count + columns - 1) / columns;
  const int cellWidth = width() / columns, cellHeight = height() / rows;
  for (int i = 0; i < count; ++i)
    cells.emplace_back((i % columns) * cellWidth, (i / columns) * cellHeight, cellWidth, cellHeight);
  return cells;
}

void TLivePreviewPane::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), Qt::black);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  const std::vector<TLivePictures::TEntry>& entries = TLivePictures::Instance().Entries();
  const std::vector<QRect> cells = Cells();
  QFont small = font();
  // Captions are 75% of the font size in a grid and 85% for a single picture, never below 6
  // points.
  small.setPointSizeF(std::max(6.0, small.pointSizeF() * (cells.size() > 1 ? 0.75 : 0.85)));
  painter.setFont(small);
  const QFontMetrics metrics(small);
  for (size_t i = 0; i < cells.size() && i < entries.size(); ++i) {
    // A 1-pixel black margin separates neighbouring cells.
    const QRect cell = cells[i].adjusted(1, 1, -1, -1);
    const QImage& picture = entries[i].Picture;
    if (!picture.isNull() && !cell.isEmpty()) {
      // The whole picture, as large as the cell allows, in its own shape.
      const QSize size = picture.size().scaled(cell.size(), Qt::KeepAspectRatio);
      // A 640×360 picture in a 300×300 cell scales to 300×168 and is placed 66 pixels down.
      const QRect target(cell.left() + (cell.width() - size.width()) / 2,
                         cell.top() + (cell.height() - size.height()) / 2, size.width(), size.height());
      painter.drawImage(target, picture);
    }
    // The time on a dark band, readable on any picture.
    const QString caption = entries[i].Caption;
    // The band sits in the cell's lower-left corner, with 4 pixels of padding on either side of
    // the text.
    const QRect band(cell.left(), cell.bottom() - metrics.height() - 1,
                     metrics.horizontalAdvance(caption) + 8, metrics.height() + 2);
    painter.fillRect(band, QColor(0, 0, 0, 160));
    painter.setPen(Qt::white);
    painter.drawText(band, Qt::AlignCenter, caption);
  }
}

TQtPreviewer::~TQtPreviewer() {
  // Blocking, because entries_ is changed only on the main thread and the entry must be gone
  // before the previewer's address can be reused.
  base::MainThread::invokeAndWait([this] { TLivePictures::Instance().Remove(this); });
}

bool TQtPreviewer::PaintFrame(const engine::TBitmap24& ABitmap, int, int64_t APTS) {
  // A copy: the engine reuses the bitmap for its next picture.
  QImage picture =
      QImage(ABitmap.Pixels.data(), ABitmap.Width, ABitmap.Height, ABitmap.Stride, QImage::Format_BGR888)
          .copy();
  // Capturing by reference is possible because invokeAndWait runs the call before PaintFrame
  // returns.
  base::MainThread::invokeAndWait([&] { TLivePictures::Instance().Show(this, std::move(picture), APTS); });
  return true;
}

void InstallLivePreview() {
  engine::SetDefaultPreviewerFactory([] { return std::make_unique<TQtPreviewer>(); });
}

}  // namespace gui
