#pragma once
// "日志": the window's log as the program writes it, newest line kept in view. Not modal, read-only,
// every line selectable and copyable; it follows the log while it is open.
#include <QDialog>

#include "app/main_window/main_window.h"
#include "gui/control_binding.h"

class QPlainTextEdit;

namespace gui {

class TLogWindow : public QDialog {
  Q_OBJECT

 public:
  TLogWindow(app::TMainWindowModel& AForm, QWidget* AParent);
  QPlainTextEdit* Text() const { return text_; }

 private:
  void Append(const std::string& ALine);

  TBindings bindings_;
  QPlainTextEdit* text_;
};

}  // namespace gui
