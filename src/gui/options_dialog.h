#pragma once
// The options dialog "选项": its group boxes, built from the settings table, over the options model. The
// model decides what OK and Cancel do; the dialog closes once the model says it is no longer showing.
#include <QDialog>

#include "app/options_model.h"
#include "gui/control_binding.h"

class QBoxLayout;
class QGridLayout;
class QLayout;
class QPushButton;
class QRadioButton;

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
  void BuildBoxes(QBoxLayout* ALayout);
  QWidget* BuildBox(int ABox);
  // Puts a setting's controls into a box's grid from line ALine on; returns the next free line.
  int AddSetting(const app::TSettingRow& ARow, QGridLayout* AGrid, int ALine, int AColumns);
  QRadioButton* AddChoice(const app::TSettingRow& ARow, size_t AIndex, QWidget* AParent);
  QWidget* BuildChoiceLine(const app::TSettingRow& ARow, QWidget* AParent);  // "硬件编码：" 自动 / 关闭
  void CloseWhenModelDid();

  app::TOptionsModel& form_;
  TBindings bindings_;
  QPushButton* ok_ = nullptr;
  QPushButton* cancel_ = nullptr;
};

}  // namespace gui
