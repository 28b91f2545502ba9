/*
 * Adapts the app's list view to Qt's table model. Cell text, hints and header captions are read
 * from the list each time Qt asks for them, and only the row and column counts last reported are
 * kept. The list's RowChanged signal is hooked in the constructor and unhooked in the destructor.
 * On each signal, RowChanged compares those kept counts with the list's own to choose between a
 * one-row dataChanged and a full reset. ProgressPercent is a static helper that parses the text of
 * a progress cell.
 */
#include "gui/job_list_model.h"

#include "app/job_list_columns.h"
#include "base/paths.h"
#include "gui/qt_text.h"

namespace gui {

namespace {
int InputColumn() { return app::JobListColumnIndex(app::TJobListColumnId::Input); }
int OutputColumn() { return app::JobListColumnIndex(app::TJobListColumnId::Output); }
}  // namespace

TJobListModel::TJobListModel(app::TListView& AList, QObject* AParent)
    : QAbstractTableModel(AParent), list_(AList) {
  // The counts are copied so Qt only ever sees counts it was told about; RowChanged compares them
  // with the list's to spot rows or columns added or removed.
  rowsShown_ = list_.Count();
  columnsShown_ = list_.ColumnCount();
  connection_ = list_.RowChanged.Connect([this](int ARow) { RowChanged(ARow); });
}

// The connected lambda holds this, so a signal after destruction would call into a freed model.
TJobListModel::~TJobListModel() { list_.RowChanged.Disconnect(connection_); }

void TJobListModel::RowChanged(int ARow) {
  // Only a valid row with both counts unchanged is a plain edit. With 5 rows still 5 and row 2
  // changed, row 2's cells from column 0 to the last one are repainted. A row of -1 or any count
  // mismatch falls through to a reset.
  if (ARow >= 0 && ARow < rowsShown_ && list_.Count() == rowsShown_ && list_.ColumnCount() == columnsShown_) {
    emit dataChanged(index(ARow, 0), index(ARow, columnsShown_ - 1));
    return;
  }
  // Rows added, removed or exchanged: the list has changed already, so the view starts over.
  beginResetModel();
  rowsShown_ = list_.Count();
  columnsShown_ = list_.ColumnCount();
  endResetModel();
}

// A flat table: only the invisible root has rows and columns.
int TJobListModel::rowCount(const QModelIndex& AParent) const { return AParent.isValid() ? 0 : rowsShown_; }

int TJobListModel::columnCount(const QModelIndex& AParent) const {
  return AParent.isValid() ? 0 : columnsShown_;
}

QVariant TJobListModel::data(const QModelIndex& AIndex, int ARole) const {
  if (!AIndex.isValid()) return {};
  const QString text = ToQ(list_.Cell(AIndex.row(), AIndex.column()));
  switch (ARole) {
    case Qt::DisplayRole:
      // The column is narrow: the file's name tells the jobs apart, the tool tip has the whole path.
      return AIndex.column() == InputColumn() ? ToQ(base::ExtractFileName(FromQ(text))) : text;
    case Qt::AccessibleTextRole:
      return text;
    case Qt::ToolTipRole: {
      // A cell's own hint (why a job failed); else the paths, which are longer than their columns.
      const std::string& hint = list_.CellHint(AIndex.row(), AIndex.column());
      if (!hint.empty()) return ToQ(hint);
      // Without a hint, only the two path columns get a tool tip; the others get none.
      return AIndex.column() == InputColumn() || AIndex.column() == OutputColumn() ? text : QVariant();
    }
    case Qt::TextAlignmentRole:
      return AIndex.column() == InputColumn() || AIndex.column() == OutputColumn()
                 ? QVariant(Qt::AlignLeft | Qt::AlignVCenter)
                 : QVariant(Qt::AlignCenter);
    default:
      return {};
  }
}

QVariant TJobListModel::headerData(int ASection, Qt::Orientation AOrientation, int ARole) const {
  // Bounds come from the list's own column count rather than columnsShown_.
  if (AOrientation != Qt::Horizontal || ASection < 0 || ASection >= list_.ColumnCount()) return {};
  if (ARole == Qt::DisplayRole || ARole == Qt::AccessibleTextRole)
    return ToQ(list_.Columns()[static_cast<size_t>(ASection)].Caption);
  return {};
}

int TJobListModel::ProgressPercent(const QString& AText) {
  if (!AText.endsWith(QLatin1Char('%'))) return -1;
  bool ok = false;
  // chopped(1) drops the percent sign. "37%" gives 37, "150%" is clamped to 100, and "abc%" fails
  // toInt and gives -1.
  const int value = AText.chopped(1).toInt(&ok);
  return ok ? std::clamp(value, 0, 100) : -1;
}

}  // namespace gui
