/*
 * Builds the options dialog from the settings table and binds each control to the options model.
 * The constructor lays out a header, then the group boxes (BuildBoxes makes one row per run of
 * boxes sharing a Line, BuildBox fills each box with the settings whose Box is its index,
 * AddSetting places each kind of setting), then OK and Cancel. Clicks reach the model through
 * bindings_. CloseWhenModelDid, reject and Run then read form_.Showing() to decide whether the
 * dialog closes, so the model, not the dialog, decides the outcome.
 */
#include "gui/options_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <span>

#include "gui/office_combo.h"
#include "gui/qt_text.h"
#include "gui/resources.h"

namespace gui {

TOptionsDialog::TOptionsDialog(app::TOptionsModel& AForm, QWidget* AParent) : QDialog(AParent), form_(AForm) {
  setObjectName(QStringLiteral("optionsDialog"));
  setWindowTitle(ToQ(form_.Caption));
  setModal(true);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(16, 14, 16, 12);
  layout->setSpacing(12);
  layout->addLayout(BuildHeader());
  BuildBoxes(layout);

  auto* buttons = new QDialogButtonBox(this);
  ok_ = buttons->addButton(QString(), QDialogButtonBox::AcceptRole);
  cancel_ = buttons->addButton(QString(), QDialogButtonBox::RejectRole);
  ok_->setObjectName(QStringLiteral("okButton"));
  cancel_->setObjectName(QStringLiteral("cancelButton"));
  // Bound before the close connections below are made; Qt calls a signal's slots in the order they
  // were connected.
  bindings_.Button(form_.okButton, ok_);
  bindings_.Button(form_.cancelButton, cancel_);
  ok_->setDefault(true);
  // The model's handlers run through the bound clicks; the dialog only follows their outcome.
  connect(ok_, &QPushButton::clicked, this, [this] { CloseWhenModelDid(); });
  connect(cancel_, &QPushButton::clicked, this, [this] { CloseWhenModelDid(); });
  layout->addWidget(buttons);
  // The size comes from the model's constants; BuildBoxes shares the height among the rows by
  // their weights.
  setFixedSize(app::TOptionsModel::kClientWidth, app::TOptionsModel::kClientHeight);
}

QLayout* TOptionsDialog::BuildHeader() {
  auto* header = new QHBoxLayout;
  header->setSpacing(12);
  auto* picture = new QLabel(this);
  const QIcon icon = LoadIcon(QStringLiteral("toolbar/options"));
  // Drawn at the screen's pixel ratio so it stays sharp; a missing icon hides the label, and a
  // hidden label takes no room in the layout.
  if (!icon.isNull()) picture->setPixmap(icon.pixmap(QSize(36, 36), devicePixelRatioF()));
  picture->setHidden(icon.isNull());
  header->addWidget(picture, 0, Qt::AlignTop);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  auto* title = new QLabel(QStringLiteral("转换设置"), this);
  QFont titleFont = title->font();
  // For example, a 9 pt default becomes 11.7 pt.
  titleFont.setPointSizeF(titleFont.pointSizeF() * 1.3);
  titleFont.setBold(true);
  title->setFont(titleFont);
  texts->addWidget(title);
  // Wrapped: at a larger font the line would run past the fixed width.
  auto* summary = new QLabel(
      QStringLiteral(
          "转换完成后的操作、输出文件已存在时的处理、同时转换的文件个数、硬件编码和 CPU 占用方式。"),
      this);
  summary->setWordWrap(true);
  texts->addWidget(summary);
  header->addLayout(texts, 1);
  return header;
}

void TOptionsDialog::BuildBoxes(QBoxLayout* ALayout) {
  // The boxes share the dialog's fixed height instead of leaving it empty at the bottom.
  const std::span<const app::TOptionBox> boxes = app::OptionBoxes();
  for (size_t first = 0, next = 0; first < boxes.size(); first = next) {
    auto* line = new QHBoxLayout;
    line->setSpacing(12);
    for (next = first; next < boxes.size() && boxes[next].Line == boxes[first].Line; ++next)
      line->addWidget(BuildBox(static_cast<int>(next)), 1);
    // The first box's Weight is the whole row's share of the spare height.
    ALayout->addLayout(line, boxes[first].Weight);
  }
}

QWidget* TOptionsDialog::BuildBox(int ABox) {
  // ABox indexes OptionBoxes; settings name their box by this same index in row.Box.
  const app::TOptionBox& box = app::OptionBoxes()[static_cast<size_t>(ABox)];
  auto* group = new QGroupBox(QString::fromUtf8(box.Caption), this);
  group->setAccessibleName(QString::fromUtf8(box.Caption));
  auto* grid = new QGridLayout(group);
  grid->setVerticalSpacing(8);
  int line = 0;
  for (const app::TSettingRow& row : app::OptionSettings())
    if (row.Box == ABox) line = AddSetting(row, grid, line, box.Columns);
  // A stretch row after the last setting takes the box's spare height, keeping the settings at the
  // top.
  if (box.TopAligned) grid->setRowStretch(line, 1);
  return group;
}

int TOptionsDialog::AddSetting(const app::TSettingRow& ARow, QGridLayout* AGrid, int ALine, int AColumns) {
  QWidget* box = AGrid->parentWidget();
  switch (ARow.Kind) {
    case app::TSettingKind::skChoice: {
      // With a caption, all the choices sit on one labelled line spanning every column.
      if (ARow.Caption != nullptr) {
        AGrid->addWidget(BuildChoiceLine(ARow, box), ALine, 0, 1, AColumns);
        return ALine + 1;
      }
      // Choices that fill their box, AColumns to a line.
      for (size_t i = 0; i < ARow.Choices.size(); ++i)
        AGrid->addWidget(AddChoice(ARow, i, box), ALine + static_cast<int>(i) / AColumns,
                         static_cast<int>(i) % AColumns);
      // Rounds up. Five choices in 2 columns take rows ALine to ALine+2: choice i goes to row
      // ALine + i/2, column i%2, and (5+1)/2 = 3 lines are used. No choices use no lines.
      return ALine + (static_cast<int>(ARow.Choices.size()) + AColumns - 1) / AColumns;
    }
    case app::TSettingKind::skSwitch: {
      // A switch that is never shown gets no widget: a hidden box would still be met by a screen reader.
      if (!ARow.Shown) return ALine;
      auto* check = new QCheckBox(box);
      check->setObjectName(QString::fromUtf8(ARow.Control));
      bindings_.CheckBox(form_.Switch(ARow.Id), check);
      AGrid->addWidget(check, ALine, 0, 1, AColumns);
      return ALine + 1;
    }
    case app::TSettingKind::skCount: {
      auto* label = new QLabel(QString::fromUtf8(ARow.Caption) + QStringLiteral("："), box);
      auto* list = new QComboBox(box);
      list->setObjectName(QString::fromUtf8(ARow.Control));
      list->setAccessibleName(QString::fromUtf8(ARow.Hint));
      // Wide enough for four characters, whatever the list holds.
      list->setMinimumContentsLength(4);
      UseScrollingList(list);
      // Ties the label to the list, for the label's mnemonic and screen readers.
      label->setBuddy(list);
      bindings_.ComboBox(form_.List(ARow.Id), list);
      AGrid->addWidget(label, ALine, 0);
      AGrid->addWidget(list, ALine, 1, Qt::AlignLeft);
      AGrid->setColumnStretch(1, 1);  // the list keeps its own width
      return ALine + 1;
    }
  }
  // Reached only for a Kind not listed above; such a setting places nothing.
  return ALine;
}

QRadioButton* TOptionsDialog::AddChoice(const app::TSettingRow& ARow, size_t AIndex, QWidget* AParent) {
  auto* button = new QRadioButton(AParent);
  button->setObjectName(QString::fromUtf8(ARow.Choices[AIndex].Control));
  // The AIndex-th button of the model's group with the row's Id; the table's Choices and the
  // group's Buttons must match in count and order.
  bindings_.RadioButton(*form_.Group(ARow.Id).Buttons()[AIndex], button);
  return button;
}

QWidget* TOptionsDialog::BuildChoiceLine(const app::TSettingRow& ARow, QWidget* AParent) {
  // Its own widget, so its choices exclude each other and nothing else of the box.
  auto* line = new QWidget(AParent);
  line->setObjectName(QString::fromUtf8(ARow.Control));
  const QString hint = QString::fromUtf8(ARow.Hint);
  // The hint goes on the line as a tooltip and on each button as its accessible description.
  line->setToolTip(hint);
  auto* layout = new QHBoxLayout(line);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(16);
  layout->addWidget(new QLabel(QString::fromUtf8(ARow.Caption) + QStringLiteral("："), line));
  for (size_t i = 0; i < ARow.Choices.size(); ++i) {
    QRadioButton* button = AddChoice(ARow, i, line);
    button->setAccessibleDescription(hint);
    layout->addWidget(button);
  }
  // Keeps the choices packed to the left.
  layout->addStretch(1);
  return line;
}

void TOptionsDialog::Run() {
  // The model must be showing before exec, so that the bound clicks find it open.
  form_.Show();
  exec();
  // However the dialog went, the model is no longer showing it.
  if (form_.Showing()) form_.Cancel();
}

void TOptionsDialog::CloseWhenModelDid() {
  // OK and Cancel both end here; the dialog closes only once the model has stopped showing, and
  // stays open while it still shows. exec's result is not read by Run.
  if (!form_.Showing()) done(QDialog::Accepted);
}

void TOptionsDialog::reject() {
  // Escape goes through the model's Cancel button; the dialog closes only if the model then stops
  // showing.
  if (form_.Showing()) form_.cancelButton.Click();
  if (!form_.Showing()) QDialog::reject();
}

void TOptionsDialog::showEvent(QShowEvent* AEvent) {
  QDialog::showEvent(AEvent);
  if (QWidget* owner = parentWidget()) {
    QRect frame = frameGeometry();
    // Centres the frame on the owner's top-level window: a 300 by 200 frame over a window centred
    // at (500, 400) is moved to about (350, 300).
    frame.moveCenter(owner->window()->frameGeometry().center());
    move(frame.topLeft());
  }
}

}  // namespace gui
