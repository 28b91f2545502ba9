#pragma once
// The skin chooser: the 11 skins by name and description, the current one marked. The highlighted skin
// is shown on the whole application while the chooser is open; Cancel puts the current one back.
#include <QDialog>
#include <optional>

class QListWidget;

namespace gui {

class TSkinDialog : public QDialog {
  Q_OBJECT

 public:
  TSkinDialog(int ACurrent, QWidget* AParent);
  // The confirmed skin, nothing when cancelled.
  static std::optional<int> Choose(int ACurrent, QWidget* AParent);
  QListWidget* List() const { return list_; }

 private:
  QListWidget* list_;
  int current_;
};

}  // namespace gui
