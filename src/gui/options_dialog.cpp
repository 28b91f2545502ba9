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

#include "gui/qt_text.h"
#include "gui/resources.h"

namespace gui {

namespace {

QGroupBox* MakeGroup(const char* ACaption, QWidget* AParent) {
  auto* group = new QGroupBox(QString::fromUtf8(ACaption), AParent);
  group->setAccessibleName(QString::fromUtf8(ACaption));
  return group;
}

}  // namespace

TOptionsDialog::TOptionsDialog(app::TOptionsModel& AForm, QWidget* AParent) : QDialog(AParent), form_(AForm) {
  setObjectName(QStringLiteral("optionsDialog"));
  setWindowTitle(ToQ(form_.Caption));
  setModal(true);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(16, 14, 16, 12);
  layout->setSpacing(12);
  layout->addLayout(BuildHeader());
  auto* top = new QHBoxLayout;
  top->setSpacing(12);
  top->addWidget(BuildAfterDoneGroup(), 1);
  top->addWidget(BuildOverwriteGroup(), 1);
  // The groups share the dialog's fixed height instead of leaving it empty at the bottom.
  layout->addLayout(top, 3);
  layout->addWidget(BuildParametersGroup(), 2);
  layout->addWidget(BuildPriorityGroup(), 2);

  auto* buttons = new QDialogButtonBox(this);
  ok_ = buttons->addButton(QString(), QDialogButtonBox::AcceptRole);
  cancel_ = buttons->addButton(QString(), QDialogButtonBox::RejectRole);
  ok_->setObjectName(QStringLiteral("okButton"));
  cancel_->setObjectName(QStringLiteral("cancelButton"));
  bindings_.Button(form_.okButton, ok_);
  bindings_.Button(form_.cancelButton, cancel_);
  ok_->setDefault(true);
  // The model's handlers run through the bound clicks; the dialog only follows their outcome.
  connect(ok_, &QPushButton::clicked, this, [this] { CloseWhenModelDid(); });
  connect(cancel_, &QPushButton::clicked, this, [this] { CloseWhenModelDid(); });
  layout->addWidget(buttons);
  setFixedSize(app::TOptionsModel::kClientWidth, app::TOptionsModel::kClientHeight);
}

QLayout* TOptionsDialog::BuildHeader() {
  auto* header = new QHBoxLayout;
  header->setSpacing(12);
  auto* picture = new QLabel(this);
  const QIcon icon = LoadIcon(QStringLiteral("toolbar/options"));
  if (!icon.isNull()) picture->setPixmap(icon.pixmap(QSize(36, 36), devicePixelRatioF()));
  picture->setHidden(icon.isNull());
  header->addWidget(picture, 0, Qt::AlignTop);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  auto* title = new QLabel(QStringLiteral("转换设置"), this);
  QFont titleFont = title->font();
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

QWidget* TOptionsDialog::BuildAfterDoneGroup() {
  QGroupBox* group = MakeGroup(app::TOptionsModel::kAfterDoneCaption, this);
  auto* layout = new QVBoxLayout(group);
  layout->setSpacing(8);
  for (app::TRadioButton* choice :
       {&form_.openFolderChoice, &form_.powerOffChoice, &form_.playSoundChoice, &form_.doNothingChoice}) {
    auto* button = new QRadioButton(group);
    button->setObjectName(QString::fromStdString(choice->Name()));
    bindings_.RadioButton(*choice, button);
    layout->addWidget(button);
  }
  layout->addStretch(1);
  return group;
}

QWidget* TOptionsDialog::BuildOverwriteGroup() {
  QGroupBox* group = MakeGroup(app::TOptionsModel::kOverwriteCaption, this);
  auto* layout = new QVBoxLayout(group);
  layout->setSpacing(8);
  for (app::TRadioButton* choice : {&form_.overwriteChoice, &form_.renameChoice}) {
    auto* button = new QRadioButton(group);
    button->setObjectName(QString::fromStdString(choice->Name()));
    bindings_.RadioButton(*choice, button);
    layout->addWidget(button);
  }
  layout->addStretch(1);
  return group;
}

QWidget* TOptionsDialog::BuildParametersGroup() {
  QGroupBox* group = MakeGroup(app::TOptionsModel::kParametersCaption, this);
  auto* layout = new QGridLayout(group);
  layout->setVerticalSpacing(8);
  auto* label = new QLabel(QString::fromUtf8(app::TOptionsModel::kThreadCountLabel), group);
  auto* threads = new QComboBox(group);
  threads->setObjectName(QStringLiteral("threadCountChooser"));
  threads->setAccessibleName(QStringLiteral("程序最大运行线程数"));
  threads->setMinimumContentsLength(4);
  label->setBuddy(threads);
  bindings_.ComboBox(form_.threadCountChooser, threads);
  layout->addWidget(label, 0, 0);
  layout->addWidget(threads, 0, 1, Qt::AlignLeft);
  // Never shown while it is always on; mirrored all the same, so it appears should the model show it.
  auto* multithread = new QCheckBox(group);
  multithread->setObjectName(QStringLiteral("multithreadSwitch"));
  bindings_.CheckBox(form_.multithreadSwitch, multithread);
  layout->addWidget(multithread, 1, 0, 1, 2);
  auto* preview = new QCheckBox(group);
  preview->setObjectName(QStringLiteral("previewSwitch"));
  bindings_.CheckBox(form_.previewSwitch, preview);
  layout->addWidget(preview, 2, 0, 1, 2);
  layout->addWidget(BuildHardwareRow(group), 3, 0, 1, 2);
  layout->setColumnStretch(1, 1);
  return group;
}

QWidget* TOptionsDialog::BuildHardwareRow(QWidget* AParent) {
  // Its own widget, so its two choices exclude each other and nothing else of the group.
  auto* row = new QWidget(AParent);
  row->setObjectName(QStringLiteral("hardwareRow"));
  row->setToolTip(QString::fromUtf8(app::TOptionsModel::kHardwareHint));
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(16);
  auto* label =
      new QLabel(QString::fromUtf8(app::TOptionsModel::kHardwareCaption) + QStringLiteral("："), row);
  layout->addWidget(label);
  for (app::TRadioButton* choice : {&form_.hardwareAutoChoice, &form_.hardwareOffChoice}) {
    auto* button = new QRadioButton(row);
    button->setObjectName(QString::fromStdString(choice->Name()));
    button->setAccessibleDescription(QString::fromUtf8(app::TOptionsModel::kHardwareHint));
    bindings_.RadioButton(*choice, button);
    layout->addWidget(button);
  }
  layout->addStretch(1);
  return row;
}

QWidget* TOptionsDialog::BuildPriorityGroup() {
  QGroupBox* group = MakeGroup(app::TOptionsModel::kPriorityCaption, this);
  auto* layout = new QGridLayout(group);
  layout->setVerticalSpacing(8);
  app::TRadioButton* const order[] = {&form_.idlePriorityChoice, &form_.lowestPriorityChoice,
                                      &form_.lowerPriorityChoice, &form_.normalPriorityChoice};
  for (int i = 0; i < 4; ++i) {
    app::TRadioButton* choice = order[i];
    auto* button = new QRadioButton(group);
    button->setObjectName(QString::fromStdString(choice->Name()));
    bindings_.RadioButton(*choice, button);
    layout->addWidget(button, i / 2, i % 2);
  }
  return group;
}

void TOptionsDialog::Run() {
  form_.Show();
  exec();
  // However the dialog went, the model is no longer showing it.
  if (form_.Showing()) form_.Cancel();
}

void TOptionsDialog::CloseWhenModelDid() {
  if (!form_.Showing()) done(QDialog::Accepted);
}

void TOptionsDialog::reject() {
  if (form_.Showing()) form_.cancelButton.Click();
  if (!form_.Showing()) QDialog::reject();
}

void TOptionsDialog::showEvent(QShowEvent* AEvent) {
  QDialog::showEvent(AEvent);
  if (QWidget* owner = parentWidget()) {
    QRect frame = frameGeometry();
    frame.moveCenter(owner->window()->frameGeometry().center());
    move(frame.topLeft());
  }
}

}  // namespace gui
