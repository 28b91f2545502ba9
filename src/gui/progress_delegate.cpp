/*
 * Paints a job list cell whose text ProgressPercent reads as a percentage as a progress bar, using
 * styleSource_'s style so its style-sheet rules apply. Other cells, and every cell once the source
 * bar is gone, are painted as usual.
 */
#include "gui/progress_delegate.h"

#include <QApplication>
#include <QPainter>
#include <QStyleOptionProgressBar>

#include "gui/job_list_model.h"

namespace gui {

TProgressDelegate::TProgressDelegate(QProgressBar* AStyleSource, QObject* AParent)
    : QStyledItemDelegate(AParent), styleSource_(AStyleSource) {}

void TProgressDelegate::paint(QPainter* APainter, const QStyleOptionViewItem& AOption,
                              const QModelIndex& AIndex) const {
  const QString text = AIndex.data(Qt::DisplayRole).toString();
  const int percent = TJobListModel::ProgressPercent(text);
  // A negative percent means the text is not a percentage; a null source means the bar has been
  // destroyed.
  if (percent < 0 || styleSource_ == nullptr) {
    QStyledItemDelegate::paint(APainter, AOption, AIndex);
    return;
  }
  // The row's background (selection, hover) first, without its text.
  QStyleOptionViewItem background = AOption;
  initStyleOption(&background, AIndex);
  // Cleared so the only text drawn is the bar's.
  background.text.clear();
  const QWidget* view = AOption.widget;
  QStyle* viewStyle = view != nullptr ? view->style() : QApplication::style();
  viewStyle->drawControl(QStyle::CE_ItemViewItem, &background, APainter, view);

  QStyleOptionProgressBar bar;
  bar.initFrom(styleSource_);
  // Only the enabled flag is taken from the cell.
  bar.state = AOption.state & QStyle::State_Enabled;
  bar.state |= QStyle::State_Horizontal;
  // At most two pixels taller than the text and two short of the row: a 24-pixel row with 16-pixel
  // text gives 18, drawn 3 pixels in from each side and one pixel below centre.
  const int height = std::min(AOption.rect.height() - 4, AOption.fontMetrics.height() + 2);
  bar.rect = QRect(AOption.rect.left() + 3, AOption.rect.center().y() - height / 2 + 1,
                   AOption.rect.width() - 6, height);
  bar.minimum = 0;
  bar.maximum = 100;
  bar.progress = percent;
  bar.text = text;
  bar.textVisible = true;
  bar.textAlignment = Qt::AlignCenter;
  QStyle* barStyle = styleSource_->style();
  barStyle->drawControl(QStyle::CE_ProgressBar, &bar, APainter, styleSource_);
}

}  // namespace gui
