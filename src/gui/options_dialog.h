#pragma once
// The options dialog "选项": its four groups over the options model. The model decides what OK and
// Cancel do; the dialog closes once the model says it is no longer showing.
#include <QDialog>

#include "app/options_model.h"
#include "gui/control_binding.h"

class QLayout;
class QPushButton;

namespace gui {

class TOptionsDialog : public QDialog {
  Q_OBJECT

 public:
  TOptionsDialog(app::TOptionsModel& AForm, QWidget* AParent);
  // Shows the dialog modally, centred on its parent, until OK or Cancel.
  void Run();
  QPushButton* OkButton() const { return ok_; }
  QPushButton* CancelButton() const { return cancel_; }

 public slots:
  void reject() override;  // Escape and the window's close button: Cancel

 protected:
  void showEvent(QShowEvent* AEvent) override;

 private:
  QLayout* BuildHeader();
  QWidget* BuildAfterDoneGroup();
  QWidget* BuildOverwriteGroup();
  QWidget* BuildParametersGroup();
  QWidget* BuildHardwareRow(QWidget* AParent);  // "硬件编码": 自动 / 关闭
  QWidget* BuildPriorityGroup();
  void CloseWhenModelDid();

  app::TOptionsModel& form_;
  TBindings bindings_;
  QPushButton* ok_ = nullptr;
  QPushButton* cancel_ = nullptr;
};

}  // namespace gui
