/*
 * Keeps cells, hints and the selection for a report list. rows_ and hints_ run side by side, one
 * entry per row with one string per column, so every structural change edits both. Changes to
 * content signal RowChanged with a row index, or -1 for a full repaint. Changes to the selection
 * call Changed and OnSelectItem. Moving or removing rows clears alsoSelected_ instead of
 * renumbering it.
 */
#include "app/controls/list_view.h"

#include <algorithm>
#include <utility>

namespace app {

namespace {
// Out-of-range cells and hints return a reference to this, so it must outlive every caller.
const std::string kEmpty;
}

void TListView::SetColumns(std::vector<TListColumn> AColumns) {
  columns_ = std::move(AColumns);
  // resize keeps the text of the remaining columns and drops the text of removed ones.
  for (auto& row : rows_) row.resize(columns_.size());
  for (auto& row : hints_) row.resize(columns_.size());
  Changed();
  RowChanged(-1);
}

int TListView::Add(const std::string& ACaption) {
  rows_.emplace_back(columns_.size());
  hints_.emplace_back(columns_.size());
  // Without columns the caption has no cell and is dropped.
  if (!columns_.empty()) rows_.back()[0] = ACaption;
  RowChanged(-1);
  return Count() - 1;
}

void TListView::Delete(int ARow) {
  if (ARow < 0 || ARow >= Count()) return;
  alsoSelected_.clear();
  rows_.erase(rows_.begin() + ARow);
  hints_.erase(hints_.begin() + ARow);
  // Deleting the selected row deselects it and fires OnSelectItem. Deleting a row above it shifts
  // it down: with row 5 selected, deleting row 2 leaves row 4 selected.
  const bool selectionGone = selected_ == ARow;
  if (selectionGone)
    selected_ = -1;
  else if (selected_ > ARow)
    --selected_;
  RowChanged(-1);
  if (selectionGone && OnSelectItem) OnSelectItem();
}

void TListView::Clear() {
  const bool hadSelection = selected_ >= 0;
  alsoSelected_.clear();
  rows_.clear();
  hints_.clear();
  selected_ = -1;
  RowChanged(-1);
  if (hadSelection && OnSelectItem) OnSelectItem();
}

void TListView::Exchange(int ARowA, int ARowB) {
  if (ARowA < 0 || ARowB < 0 || ARowA >= Count() || ARowB >= Count()) return;
  alsoSelected_.clear();
  std::swap(rows_[static_cast<size_t>(ARowA)], rows_[static_cast<size_t>(ARowB)]);
  std::swap(hints_[static_cast<size_t>(ARowA)], hints_[static_cast<size_t>(ARowB)]);
  RowChanged(ARowA);
  RowChanged(ARowB);
}

const std::string& TListView::Cell(int ARow, int AColumn) const {
  return ValidCell(ARow, AColumn) ? rows_[static_cast<size_t>(ARow)][static_cast<size_t>(AColumn)] : kEmpty;
}

void TListView::SetCell(int ARow, int AColumn, const std::string& AText) {
  if (!ValidCell(ARow, AColumn)) return;
  std::string& cell = rows_[static_cast<size_t>(ARow)][static_cast<size_t>(AColumn)];
  // Equal text skips the repaint.
  if (cell == AText) return;
  cell = AText;
  RowChanged(ARow);
}

const std::string& TListView::CellHint(int ARow, int AColumn) const {
  return ValidCell(ARow, AColumn) ? hints_[static_cast<size_t>(ARow)][static_cast<size_t>(AColumn)] : kEmpty;
}

void TListView::SetCellHint(int ARow, int AColumn, const std::string& AText) {
  if (!ValidCell(ARow, AColumn)) return;
  std::string& hint = hints_[static_cast<size_t>(ARow)][static_cast<size_t>(AColumn)];
  if (hint == AText) return;
  hint = AText;
  RowChanged(ARow);
}

bool TListView::SetSelected(int ARow) { return SetSelectedRows(ARow, {}); }

bool TListView::SetSelectedRows(int ACurrent, const std::vector<int>& AOthers) {
  // -1 is accepted as "none", and then AOthers is ignored.
  if (ACurrent < -1 || ACurrent >= Count()) return false;
  std::vector<int> others;
  if (ACurrent >= 0)
    for (const int row : AOthers)
      if (row >= 0 && row < Count() && row != ACurrent) others.push_back(row);
  // Sorting and removing duplicates make the comparison with alsoSelected_ independent of order:
  // {4,2,4} becomes {2,4}.
  std::sort(others.begin(), others.end());
  others.erase(std::unique(others.begin(), others.end()), others.end());
  const bool othersChanged = others != alsoSelected_;
  alsoSelected_ = std::move(others);
  // With the same current row, OnSelectItem does not run, and Changed runs only when the other
  // rows differ.
  if (ACurrent == selected_) {
    if (othersChanged) Changed();
    return true;
  }
  selected_ = ACurrent;
  Changed();
  if (OnSelectItem) OnSelectItem();
  return true;
}

std::vector<int> TListView::SelectedRows() const {
  std::vector<int> rows = alsoSelected_;
  // lower_bound keeps the result ascending: with {1,6} also selected and row 3 current, the result
  // is {1,3,6}. The current row is never already in the list, because SetSelectedRows filters it
  // out.
  if (selected_ >= 0) rows.insert(std::lower_bound(rows.begin(), rows.end(), selected_), selected_);
  return rows;
}

}  // namespace app
