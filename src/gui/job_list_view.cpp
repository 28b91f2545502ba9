/*
 * Builds the job list widget on TJobListModel and keeps it in step with the window model form_.
 * Selection flows both ways: Qt's changes go to the model through SelectionPicked, and the model's
 * changes come back through MirrorSelection, with mirroring_ stopping the echo. The rename editor
 * is a bare QLineEdit over the viewport, shown and hidden by the model's renameEdit control and
 * placed again after every resize, scroll and reset. The picture overlay likewise covers the whole
 * viewport. Each resize also hands the spare width to the input and output columns.
 */
#include "gui/job_list_view.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QProgressBar>
#include <QVBoxLayout>
#include <algorithm>

#include "app/job_list_columns.h"
#include "gui/progress_delegate.h"
#include "gui/qt_text.h"
#include "gui/resources.h"

namespace gui {

namespace {
int InputColumn() { return app::JobListColumnIndex(app::TJobListColumnId::Input); }
int OutputColumn() { return app::JobListColumnIndex(app::TJobListColumnId::Output); }
int ProgressColumn() { return app::JobListColumnIndex(app::TJobListColumnId::Progress); }
}  // namespace

TPictureOverlay::TPictureOverlay(QWidget* AParent) : QWidget(AParent) {
  setObjectName(QStringLiteral("pictureOverlay"));
  setCursor(Qt::PointingHandCursor);
  setAccessibleName(QStringLiteral("添加文件"));
  auto* layout = new QVBoxLayout(this);
  layout->setAlignment(Qt::AlignCenter);
  picture_ = new QLabel(this);
  picture_->setAlignment(Qt::AlignCenter);
  const QIcon icon = LoadIcon(QStringLiteral("drop-target"));
  // Without the icon, the picture label is hidden instead of leaving an empty gap above the title.
  if (!icon.isNull()) picture_->setPixmap(icon.pixmap(QSize(96, 96), devicePixelRatioF()));
  picture_->setHidden(icon.isNull());
  auto* title = new QLabel(QStringLiteral("添加文件"), this);
  QFont titleFont = title->font();
  titleFont.setPointSizeF(titleFont.pointSizeF() * 1.5);
  titleFont.setBold(true);
  title->setFont(titleFont);
  title->setAlignment(Qt::AlignCenter);
  auto* hint = new QLabel(QStringLiteral("点击这里，或把视频、音频文件拖放到窗口中"), this);
  hint->setAlignment(Qt::AlignCenter);
  layout->addWidget(picture_);
  layout->addWidget(title);
  layout->addWidget(hint);
}

void TPictureOverlay::mouseReleaseEvent(QMouseEvent* AEvent) {
  QWidget::mouseReleaseEvent(AEvent);
  // A press that is released outside the overlay does not count as a click, as with a button.
  if (rect().contains(AEvent->position().toPoint())) emit clicked();
}

TJobListView::TJobListView(app::TMainWindowModel& AForm, TBindings& ABindings, QWidget* AParent)
    : QTreeView(AParent), form_(AForm) {
  setObjectName(QStringLiteral("jobList"));
  setAccessibleName(QStringLiteral("任务列表"));
  setRootIsDecorated(false);
  setItemsExpandable(false);
  setUniformRowHeights(true);
  setAllColumnsShowFocus(true);
  // Ctrl and Shift pick several rows (Ctrl+A all): a change of the choosers, and 删除, apply to them all.
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setTextElideMode(Qt::ElideMiddle);

  model_ = new TJobListModel(form_.jobList, this);
  setModel(model_);
  // A bar kept hidden and handed to the progress column's delegate; it never appears in the layout
  // itself.
  progressStyle_ = new QProgressBar(this);
  progressStyle_->hide();
  setItemDelegateForColumn(ProgressColumn(), new TProgressDelegate(progressStyle_, this));
  SetupColumns();

  // A child of the viewport, so its geometry is in viewport coordinates, the same as visualRect in
  // PlaceRenameEditor.
  renameEditor_ = new QLineEdit(viewport());
  renameEditor_->setObjectName(QStringLiteral("renameEdit"));
  renameEditor_->setAccessibleName(QStringLiteral("输出文件名"));
  // The filter lets eventFilter take Escape before the line edit handles it.
  renameEditor_->installEventFilter(this);
  renameEditor_->hide();
  ABindings.Edit(form_.renameEdit, renameEditor_);
  ABindings.Watch(form_.renameEdit, [this] {
    // opening is true only on the change that makes the editor visible, so focus and select-all
    // happen once, not on each later model change while it stays open.
    const bool opening = form_.renameEdit.Visible() && !renameShown_;
    renameShown_ = form_.renameEdit.Visible();
    PlaceRenameEditor();
    if (!opening) return;
    renameEditor_->setFocus();
    renameEditor_->selectAll();
  });
  // editingFinished comes both on Enter and on focus loss; EndRenameByFocus tells the two apart.
  connect(renameEditor_, &QLineEdit::editingFinished, this, [this] { EndRenameByFocus(); });

  overlay_ = new TPictureOverlay(viewport());
  ABindings.Presence(form_.pictureOverlay, overlay_);
  // A click on the overlay runs the same command as the add-files item.
  connect(overlay_, &TPictureOverlay::clicked, this, [this] { form_.addFilesItem.Click(); });

  ABindings.Watch(form_.jobList, [this] {
    ShowPresence(form_.jobList, this);
    MirrorSelection();
  });
  // After a reset Qt has dropped its selection and rows may have moved, so both the selection and
  // the editor's place are set again from the model.
  connect(model_, &QAbstractItemModel::modelReset, this, [this] {
    MirrorSelection();
    PlaceRenameEditor();
  });
  connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { SelectionPicked(); });
  connect(this, &QAbstractItemView::clicked, this, [this] { form_.JobListClick(); });
  connect(this, &QAbstractItemView::doubleClicked, this, [this] { form_.JobListDoubleClick(); });
}

void TJobListView::SetupColumns() {
  QHeaderView* head = header();
  head->setAccessibleName(QStringLiteral("任务列表列标题"));
  head->setStretchLastSection(false);
  head->setSectionsMovable(false);
  head->setHighlightSections(false);
  head->setDefaultAlignment(Qt::AlignCenter);
  const auto& columns = form_.jobList.Columns();
  // A width of 0 hides the column; the others start at their model width, and the user may drag
  // them.
  for (int c = 0; c < static_cast<int>(columns.size()); ++c) {
    const int width = columns[static_cast<size_t>(c)].Width;
    setColumnHidden(c, width == 0);
    if (width > 0) {
      head->resizeSection(c, width);
      head->setSectionResizeMode(c, QHeaderView::Interactive);
    }
  }
}

void TJobListView::SelectionPicked() {
  // Skips the changes MirrorSelection makes itself, which would otherwise send the model's own
  // selection back to it.
  if (mirroring_) return;
  std::vector<int> rows;
  for (const QModelIndex& index : selectionModel()->selectedRows()) rows.push_back(index.row());
  // The current row is the one the preview and the choosers follow; the others are changed with it.
  const QModelIndex current = selectionModel()->currentIndex();
  // With rows 2 and 5 selected and 5 current, row is 5. With the current row not selected, the
  // first entry of selectedRows is used, and -1 when nothing is selected.
  int row = rows.empty() ? -1 : rows.front();
  if (current.isValid() && selectionModel()->isRowSelected(current.row(), QModelIndex())) row = current.row();
  form_.jobList.SetSelectedRows(row, rows);
  // The model may refuse or move the selection: show what it holds.
  MirrorSelection();
}

void TJobListView::MirrorSelection() {
  mirroring_ = true;
  const int row = form_.jobList.Selected();
  // A chosen row outside the shown rows clears Qt's selection entirely, even if SelectedRows lists
  // others.
  if (row < 0 || row >= model_->rowCount()) {
    selectionModel()->clearSelection();
  } else {
    QItemSelection selection;
    // Rows at or beyond the view's count are skipped, since the view has not been told about them
    // yet.
    for (const int selected : form_.jobList.SelectedRows())
      if (selected < model_->rowCount())
        selection.select(model_->index(selected, 0), model_->index(selected, 0));
    const QModelIndex index = model_->index(row, 0);
    // NoUpdate moves the current index without touching the selection, which the next call
    // replaces whole.
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    scrollTo(index);
  }
  mirroring_ = false;
}

void TJobListView::PlaceRenameEditor() {
  const int row = form_.renameRow;
  // While the editor is hidden or its row is out of range, the editor is not moved.
  if (!form_.renameEdit.Visible() || row < 0 || row >= model_->rowCount()) return;
  const QRect cell = visualRect(model_->index(row, OutputColumn()));
  // A little taller than the row, so the text of the editor is not clipped by its frame.
  const int height = std::max(cell.height(), renameEditor_->sizeHint().height());
  // The editor is at least 120 pixels wide and centred on the cell vertically. For example, a
  // 20-pixel row with a 26-pixel size hint gives a height of 26, starting 13 above the cell's
  // centre.
  renameEditor_->setGeometry(cell.left(), cell.center().y() - height / 2, std::max(cell.width(), 120),
                             height);
  renameEditor_->raise();
}

void TJobListView::EndRenameByFocus() {
  // Enter or the editor losing the focus commits; a rejected name keeps the editor open.
  if (!form_.renameEdit.Visible()) return;
  // If the focus is still in the editor, Enter ended the edit; on focus loss the focus has already
  // gone elsewhere.
  const bool byEnter = renameEditor_->hasFocus();
  form_.CommitRename();
  if (form_.renameEdit.Visible())
    renameEditor_->setFocus();
  else if (byEnter)
    setFocus();  // back to the list the editor belongs to
}

bool TJobListView::eventFilter(QObject* AObject, QEvent* AEvent) {
  if (AObject == renameEditor_ && AEvent->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(AEvent)->key() == Qt::Key_Escape) {
    // Escape leaves the name as it was.
    form_.renameRow = -1;
    form_.renameEdit.SetVisible(false);
    setFocus();
    // Returning true keeps the line edit from seeing the key.
    return true;
  }
  return QTreeView::eventFilter(AObject, AEvent);
}

void TJobListView::WidenFileColumns() {
  const auto& columns = form_.jobList.Columns();
  int fixed = 0;
  // fixed is the sum of every column's model width; hidden columns, at width 0, add nothing.
  for (const app::TListColumn& column : columns) fixed += column.Width;
  const int extra = std::max(viewport()->width() - fixed, 0);
  const int input = InputColumn(), output = OutputColumn();
  // With a 900-pixel viewport and widths summing to 700, extra is 200 and each file column gains
  // 100. With 201, input gains 100 and output 101. A viewport narrower than the columns gives 0,
  // so both keep their model widths and any width the user dragged is replaced.
  header()->resizeSection(input, columns[input].Width + extra / 2);
  header()->resizeSection(output, columns[output].Width + extra - extra / 2);
}

void TJobListView::resizeEvent(QResizeEvent* AEvent) {
  QTreeView::resizeEvent(AEvent);
  WidenFileColumns();
  // The base class has resized the viewport by now, so the overlay and the editor follow its new
  // size.
  overlay_->setGeometry(viewport()->rect());
  PlaceRenameEditor();
}

void TJobListView::scrollContentsBy(int ADx, int ADy) {
  QTreeView::scrollContentsBy(ADx, ADy);
  // After a scroll, the overlay is set to the whole viewport again and the editor to its cell's
  // new rectangle.
  overlay_->setGeometry(viewport()->rect());
  PlaceRenameEditor();
}

void TJobListView::contextMenuEvent(QContextMenuEvent* AEvent) {
  const QList<QAction*> commands = actions();
  // The menu lists the actions added to the view; with none, no menu opens.
  if (commands.isEmpty()) return;
  QMenu menu(this);
  menu.addActions(commands);
  menu.exec(AEvent->globalPos());
}

}  // namespace gui
