#pragma once
// The job list's rows and columns for a Qt item view, read straight from the list model. Every column is
// there; the view hides the ones of width 0.
#include <QAbstractTableModel>

#include "app/controls/list_view.h"

namespace gui {

class TJobListModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  explicit TJobListModel(app::TListView& AList, QObject* AParent = nullptr);
  ~TJobListModel() override;

  int rowCount(const QModelIndex& AParent = {}) const override;
  int columnCount(const QModelIndex& AParent = {}) const override;
  QVariant data(const QModelIndex& AIndex, int ARole) const override;
  QVariant headerData(int ASection, Qt::Orientation AOrientation, int ARole) const override;

  // The percentage of a progress cell ("37%" gives 37), -1 when it holds none ("N/A", empty).
  static int ProgressPercent(const QString& AText);

 private:
  void RowChanged(int ARow);

  app::TListView& list_;
  int rowsShown_ = 0;  // what the view was last told
  int columnsShown_ = 0;
  int connection_ = 0;
};

}  // namespace gui
