#pragma once
// The job list: the rows of the list model with its visible columns, the progress cells, the in-place
// rename editor over the output-file column and the picture that covers the list while it is empty.
#include <QLineEdit>
#include <QTreeView>

#include "app/main_window/main_window.h"
#include "gui/control_binding.h"
#include "gui/job_list_model.h"

class QLabel;
class QProgressBar;

namespace gui {

// The picture over the empty list; a click on it adds files. It paints no background of its own: the
// list's, as the skin draws it, shows through.
class TPictureOverlay : public QWidget {
  Q_OBJECT

 public:
  explicit TPictureOverlay(QWidget* AParent);
 signals:
  void clicked();

 protected:
  void mouseReleaseEvent(QMouseEvent* AEvent) override;

 private:
  QLabel* picture_;
};

class TJobListView : public QTreeView {
  Q_OBJECT

 public:
  TJobListView(app::TMainWindowModel& AForm, TBindings& ABindings, QWidget* AParent = nullptr);

  QLineEdit* RenameEditor() const { return renameEditor_; }
  TPictureOverlay* PictureOverlay() const { return overlay_; }
  // Gives the model's list the rows the user selected in Qt, the current one first among them.
  void SelectionPicked();

 protected:
  void resizeEvent(QResizeEvent* AEvent) override;
  void scrollContentsBy(int ADx, int ADy) override;
  bool eventFilter(QObject* AObject, QEvent* AEvent) override;
  void contextMenuEvent(QContextMenuEvent* AEvent) override;

 private:
  void SetupColumns();
  // The input and output file columns share whatever width the list has beyond the columns' own.
  void WidenFileColumns();
  void MirrorSelection();
  void PlaceRenameEditor();
  void EndRenameByFocus();

  app::TMainWindowModel& form_;
  TJobListModel* model_;
  QProgressBar* progressStyle_;
  QLineEdit* renameEditor_;
  TPictureOverlay* overlay_;
  bool mirroring_ = false;    // the view is being set from the model
  bool renameShown_ = false;  // the editor was open at the model's last change
};

}  // namespace gui
