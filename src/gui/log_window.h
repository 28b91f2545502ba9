#pragma once
// "日志": the window's log as the program writes it, newest line kept in view. Not modal, read-only,
// every line selectable and copyable; it follows the log while it is open. A job's library lines carry
// the job's file name; a choice shows only the warnings and errors.
#include <QDialog>

#include "app/main_window/main_window.h"
#include "gui/control_binding.h"

class QCheckBox;
class QPlainTextEdit;

namespace gui {

class TLogWindow : public QDialog {
  Q_OBJECT

 public:
  TLogWindow(app::TMainWindowModel& AForm, QWidget* AParent);
  QPlainTextEdit* Text() const { return text_; }
  QCheckBox* ProblemsOnly() const { return problemsOnly_; }

 private:
  bool Shown(const std::string& ALine) const;
  void ShowAll();
  void Append(const std::string& ALine);

  app::TMainWindowModel& form_;
  TBindings bindings_;
  QPlainTextEdit* text_;
  QCheckBox* problemsOnly_;
};

}  // namespace gui
