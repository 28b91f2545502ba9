#pragma once
// The progress cell: a slim bar with the percentage over it, drawn by the current style and skin as a
// progress bar would be.
#include <QPointer>
#include <QProgressBar>
#include <QStyledItemDelegate>

namespace gui {

class TProgressDelegate : public QStyledItemDelegate {
  Q_OBJECT

 public:
  // AStyleSource: a hidden progress bar whose style-sheet rules the cells follow.
  TProgressDelegate(QProgressBar* AStyleSource, QObject* AParent);
  void paint(QPainter* APainter, const QStyleOptionViewItem& AOption,
             const QModelIndex& AIndex) const override;

 private:
  QPointer<QProgressBar> styleSource_;
};

}  // namespace gui
