#include "gui/control_binding.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalBlocker>

#include "gui/qt_text.h"

namespace gui {

TBindings::~TBindings() {
  for (auto it = undo_.rbegin(); it != undo_.rend(); ++it) (*it)();
}

void TBindings::Watch(app::TControl& AModel, std::function<void()> AUpdate) {
  AUpdate();
  const int id = AModel.Changed.Connect(std::move(AUpdate));
  undo_.push_back([&AModel, id] { AModel.Changed.Disconnect(id); });
}

void ShowPresence(const app::TControl& AModel, QWidget* AWidget) {
  AWidget->setEnabled(AModel.Enabled());
  // Hidden, not shown: showing a widget whose window is not up yet would open it on its own.
  AWidget->setHidden(!AModel.Visible());
}

void TBindings::Presence(app::TControl& AModel, QWidget* AWidget) {
  QPointer<QWidget> widget(AWidget);
  Watch(AModel, [&AModel, widget] {
    if (widget) ShowPresence(AModel, widget);
  });
}

void TBindings::Button(app::TButton& AModel, QAbstractButton* AWidget, TLabel ALabel) {
  QPointer<QAbstractButton> widget(AWidget);
  Watch(AModel, [&AModel, widget, ALabel] {
    if (!widget) return;
    ShowPresence(AModel, widget);
    const QString caption = ToQ(AModel.Caption()), hint = ToQ(AModel.Hint());
    if (ALabel == TLabel::Caption) {
      widget->setText(caption);
      widget->setAccessibleName(caption);
      widget->setToolTip(hint.isEmpty() ? QString() : hint);
    } else {
      // Without its picture the button would be blank: then the hint is its text.
      widget->setText(widget->icon().isNull() || ALabel == TLabel::HintText ? hint : QString());
      widget->setAccessibleName(hint);
      widget->setToolTip(hint);
    }
  });
  QObject::connect(AWidget, &QAbstractButton::clicked, AWidget, [&AModel] { AModel.Click(); });
}

namespace {

// Enabled, visible and caption of a model onto a menu item.
void ShowAction(const app::TControl& AModel, QAction* AAction) {
  AAction->setEnabled(AModel.Enabled());
  AAction->setVisible(AModel.Visible());
  AAction->setText(ToQ(AModel.Caption()));
}

// A check box or radio button. The model decides what a click does (a radio button cannot be unticked
// by clicking it again): afterwards the widget shows what the model holds.
template <typename TModel>
void BindCheckable(TBindings& ABindings, TModel& AModel, QAbstractButton* AWidget) {
  QPointer<QAbstractButton> widget(AWidget);
  ABindings.Watch(AModel, [&AModel, widget] {
    if (!widget) return;
    const QSignalBlocker block(widget);
    ShowPresence(AModel, widget);
    widget->setText(ToQ(AModel.Caption()));
    widget->setAccessibleName(ToQ(AModel.Caption()).trimmed());
    widget->setChecked(AModel.Checked());
  });
  QObject::connect(AWidget, &QAbstractButton::clicked, AWidget, [&AModel, widget] {
    AModel.Click();
    if (widget) {
      const QSignalBlocker block(widget);
      widget->setChecked(AModel.Checked());
    }
  });
}

}  // namespace

void TBindings::Action(app::TButton& AModel, QAction* AAction) {
  QPointer<QAction> action(AAction);
  Watch(AModel, [&AModel, action] {
    if (action) ShowAction(AModel, action);
  });
  QObject::connect(AAction, &QAction::triggered, AAction, [&AModel] { AModel.Click(); });
}

void TBindings::RadioAction(app::TRadioButton& AModel, QAction* AAction) {
  AAction->setCheckable(true);
  QPointer<QAction> action(AAction);
  Watch(AModel, [&AModel, action] {
    if (!action) return;
    const QSignalBlocker block(action);
    ShowAction(AModel, action);
    action->setChecked(AModel.Checked());
  });
  QObject::connect(AAction, &QAction::triggered, AAction, [&AModel, action] {
    AModel.Click();
    // A radio item cannot be unticked by clicking it again: show what the model holds.
    if (action) action->setChecked(AModel.Checked());
  });
}

void TBindings::RadioButton(app::TRadioButton& AModel, QRadioButton* AWidget) {
  // The model keeps its group exclusive; Qt's own auto-exclusivity would fight it.
  AWidget->setAutoExclusive(false);
  BindCheckable(*this, AModel, AWidget);
}

void TBindings::CheckBox(app::TCheckBox& AModel, QCheckBox* AWidget) {
  BindCheckable(*this, AModel, AWidget);
}

void TBindings::ComboBox(app::TComboBox& AModel, QComboBox* AWidget) {
  QPointer<QComboBox> widget(AWidget);
  Watch(AModel, [&AModel, widget] {
    if (!widget) return;
    const QSignalBlocker block(widget);
    ShowPresence(AModel, widget);
    QStringList items;
    for (const std::string& item : AModel.Items()) items.append(ToQ(item));
    QStringList shown;
    for (int i = 0; i < widget->count(); ++i) shown.append(widget->itemText(i));
    if (shown != items) {
      widget->clear();
      widget->addItems(items);
    }
    widget->setCurrentIndex(AModel.ItemIndex());
  });
  // activated: the user's pick only, never a change made by code.
  QObject::connect(AWidget, &QComboBox::activated, AWidget, [&AModel, widget](int AIndex) {
    AModel.Select(AIndex);
    if (widget && widget->currentIndex() != AModel.ItemIndex()) {
      const QSignalBlocker block(widget);
      widget->setCurrentIndex(AModel.ItemIndex());
    }
  });
}

void TBindings::Edit(app::TEdit& AModel, QLineEdit* AWidget) {
  QPointer<QLineEdit> widget(AWidget);
  Watch(AModel, [&AModel, widget] {
    if (!widget) return;
    const QSignalBlocker block(widget);
    ShowPresence(AModel, widget);
    widget->setReadOnly(AModel.ReadOnly());
    const QString text = ToQ(AModel.Text());
    if (widget->text() != text) widget->setText(text);
  });
  QObject::connect(AWidget, &QLineEdit::textEdited, AWidget,
                   [&AModel](const QString& AText) { AModel.SetText(FromQ(AText)); });
}

}  // namespace gui
