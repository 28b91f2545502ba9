#pragma once
// Mirrors the control models into Qt widgets and turns the user's input into the models' calls. A
// widget shows what its model holds (enabled, visible, caption, hint, items, selection, text) whenever
// the model changes; the user's click, pick or typing goes to the model, never straight to the widget's
// state, so the model's rules (a disabled command does nothing, a pick-list changes only on a new text)
// hold in the window too.
#include <QPointer>
#include <functional>
#include <vector>

#include "app/controls/button.h"
#include "app/controls/check_box.h"
#include "app/controls/combo_box.h"
#include "app/controls/edit.h"
#include "app/controls/office_combo_box.h"
#include "app/controls/slider.h"

class QAbstractButton;
class QAction;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QRadioButton;
class QWidget;

namespace gui {

// The connections of one view to its models, undone when the view goes.
class TBindings {
 public:
  TBindings() = default;
  ~TBindings();
  TBindings(const TBindings&) = delete;
  TBindings& operator=(const TBindings&) = delete;

  // Runs AUpdate now and after every change of the model.
  void Watch(app::TControl& AModel, std::function<void()> AUpdate);
  template <typename... Args, typename TSlot>
  void Connect(app::TSignal<Args...>& ASignal, TSlot ASlot) {
    const int id = ASignal.Connect(std::move(ASlot));
    undo_.push_back([&ASignal, id] { ASignal.Disconnect(id); });
  }

  // What a button shows. Caption: its caption. Hint: a picture-only button with its hint as tool tip and
  // accessible name (and as its text while the picture is missing). HintText: picture and hint.
  enum class TLabel { Caption, Hint, HintText };

  // A push or tool button: enabled, visible, caption or hint; a click calls AModel.Click().
  void Button(app::TButton& AModel, QAbstractButton* AWidget, TLabel ALabel = TLabel::Caption);
  // A menu item: enabled, visible, caption; triggering it calls AModel.Click().
  void Action(app::TButton& AModel, QAction* AAction);
  // A checkable menu item of an exclusive group.
  void RadioAction(app::TRadioButton& AModel, QAction* AAction);
  void RadioButton(app::TRadioButton& AModel, QRadioButton* AWidget);
  void CheckBox(app::TCheckBox& AModel, QCheckBox* AWidget);
  // A pick-list: entries and selection; the user's pick calls AModel.Select(i).
  void ComboBox(app::TComboBox& AModel, QComboBox* AWidget);
  // A read-only or editable one-line box; the user's typing calls AModel.SetText.
  void Edit(app::TEdit& AModel, QLineEdit* AWidget);
  // Enabled and visible only.
  void Presence(app::TControl& AModel, QWidget* AWidget);

 private:
  std::vector<std::function<void()>> undo_;
};

// Enabled and visible of a model onto a widget; for callers that mirror the rest themselves.
void ShowPresence(const app::TControl& AModel, QWidget* AWidget);

}  // namespace gui
