#pragma once
// The about box "关于软件".
#include <QDialog>

namespace gui {

class TAboutDialog : public QDialog {
  Q_OBJECT

 public:
  explicit TAboutDialog(QWidget* AParent);
};

// The version text shown to the user, "0.1" style.
QString VersionText();

}  // namespace gui
