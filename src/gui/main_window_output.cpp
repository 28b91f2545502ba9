// The output panel (format, folder, help link) and "预置选项" with its six choosers.
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "gui/link_label.h"
#include "gui/main_window.h"
#include "gui/office_combo.h"
#include "gui/qt_text.h"
#include "gui/resources.h"

namespace gui {

// Row 0: the format caption, then both choosers spanning columns 1 to 4. Row 1: folder caption,
// edit, browse, open and help link. Column 1 takes the spare width.
QWidget* TMainWindow::BuildOutputPanel() {
  auto* panel = new QWidget(this);
  panel->setObjectName(QStringLiteral("outputPanel"));
  auto* grid = new QGridLayout(panel);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setHorizontalSpacing(6);
  grid->setVerticalSpacing(6);

  // Must run first: it sets categoryChooser_ and presetChooser_, which stay null until then and
  // are laid out below.
  QLabel* formatLabel = BuildFormatChoosers(panel);
  auto* folderLabel = new QLabel(QStringLiteral("输出目录："), panel);
  auto* folder = new QLineEdit(panel);
  folder->setObjectName(QStringLiteral("outputFolderEdit"));
  folder->setAccessibleName(QStringLiteral("输出目录"));
  bindings_.Edit(form_.outputFolderEdit, folder);
  // The tooltip follows the model's text, so a path too long for the box can still be read whole.
  bindings_.Watch(form_.outputFolderEdit,
                  [this, folder] { folder->setToolTip(ToQ(form_.outputFolderEdit.Text())); });
  // A folder can be typed or pasted; it counts once the box is left or Enter pressed.
  connect(folder, &QLineEdit::editingFinished, this, [this] { form_.CommitOutputFolder(); });
  folderLabel->setBuddy(folder);
  widgets_[&form_.outputFolderEdit] = folder;
  auto* browse = new QPushButton(panel);
  browse->setObjectName(QStringLiteral("browseButton"));
  bindings_.Button(form_.browseButton, browse);
  widgets_[&form_.browseButton] = browse;
  auto* open = new QPushButton(panel);
  open->setObjectName(QStringLiteral("openFolderButton"));
  bindings_.Button(form_.openFolderButton, open);
  widgets_[&form_.openFolderButton] = open;

  TLinkLabel* link = BuildHelpLink(panel);

  grid->addWidget(formatLabel, 0, 0);
  auto* formatRow = new QHBoxLayout;
  formatRow->setSpacing(6);
  formatRow->addWidget(categoryChooser_);
  formatRow->addWidget(presetChooser_, 1);
  // The category chooser stays at its fixed 150 pixels while the preset chooser takes the rest of
  // the span.
  grid->addLayout(formatRow, 0, 1, 1, 4);
  grid->addWidget(folderLabel, 1, 0);
  grid->addWidget(folder, 1, 1);
  grid->addWidget(browse, 1, 2);
  grid->addWidget(open, 1, 3);
  grid->addWidget(link, 1, 4);
  grid->setColumnStretch(1, 1);
  return panel;
}

// The category and preset choosers; returns their caption.
QLabel* TMainWindow::BuildFormatChoosers(QWidget* AParent) {
  // Created first: the caption precedes its choosers among the panel's children, as a reader meets them.
  auto* formatLabel = new QLabel(QStringLiteral("输出格式："), AParent);
  // Category and preset rows get their icons through CategoryIcon and PresetIcon, called by Mirror
  // with each item's Icon.
  categoryChooser_ = new TOfficeCombo(CategoryIcon, AParent);
  categoryChooser_->setObjectName(QStringLiteral("categoryChooser"));
  categoryChooser_->setAccessibleName(QStringLiteral("输出类别"));
  categoryChooser_->setFixedWidth(150);
  categoryChooser_->setMaxVisibleItems(16);
  categoryChooser_->Bind(bindings_, form_.categoryChooser);
  presetChooser_ = new TOfficeCombo(PresetIcon, AParent);
  presetChooser_->setObjectName(QStringLiteral("presetChooser"));
  presetChooser_->setAccessibleName(QStringLiteral("输出格式"));
  // At least 20 characters wide in the panel, while the popup opens at least 480 pixels wide
  // through showPopup.
  presetChooser_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  presetChooser_->setMinimumContentsLength(20);
  presetChooser_->SetPopupMinimumWidth(480);
  presetChooser_->setMaxVisibleItems(10);
  presetChooser_->Bind(bindings_, form_.presetChooser);
  widgets_[&form_.categoryChooser] = categoryChooser_;
  widgets_[&form_.presetChooser] = presetChooser_;

  formatLabel->setBuddy(categoryChooser_);
  return formatLabel;
}

// The help link beside the folder: there is no web site of the program yet, it opens the user guide.
TLinkLabel* TMainWindow::BuildHelpLink(QWidget* AParent) {
  // The watch keeps the link's presence and caption in step with the model. Any activated link in
  // the label runs the model's Click, whatever its target.
  auto* link = new TLinkLabel(AParent);
  link->setObjectName(QStringLiteral("webSiteLink"));
  bindings_.Watch(form_.webSiteLink, [this, link] {
    ShowPresence(form_.webSiteLink, link);
    link->SetCaption(ToQ(form_.webSiteLink.Caption()));
  });
  connect(link, &QLabel::linkActivated, this, [this] { form_.webSiteLink.Click(); });
  widgets_[&form_.webSiteLink] = link;

  return link;
}

// The accessible name is the caption without its full-width colon, so "视频分辨率：" gives "视频分辨率". The
// caption comes back through ACaption for the caller to place.
QComboBox* TMainWindow::MakeChooser(app::TComboBox& AModel, const QString& ALabel, QLabel*& ACaption) {
  auto* chooser = new QComboBox(this);
  chooser->setObjectName(QString::fromStdString(AModel.Name()));
  chooser->setAccessibleName(QString(ALabel).remove(QStringLiteral("：")));
  chooser->setMinimumContentsLength(10);
  chooser->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  UseScrollingList(chooser);
  bindings_.ComboBox(AModel, chooser);
  ACaption = new QLabel(ALabel, this);
  ACaption->setBuddy(chooser);
  widgets_[&AModel] = chooser;
  return chooser;
}

QGroupBox* TMainWindow::BuildPresetPanel() {
  auto* group = new QGroupBox(QStringLiteral("预置选项"), this);
  group->setObjectName(QStringLiteral("presetOptionsPanel"));
  auto* grid = new QGridLayout(group);
  grid->setContentsMargins(8, 6, 8, 6);
  grid->setHorizontalSpacing(6);
  grid->setVerticalSpacing(6);
  const std::pair<app::TComboBox*, const char*> choosers[] = {
      {&form_.resolutionChooser, "视频分辨率："}, {&form_.videoBitrateChooser, "视频比特率："},
      {&form_.frameRateChooser, "视频帧率："},    {&form_.audioBitrateChooser, "音频比特率："},
      {&form_.sampleRateChooser, "音频采样率："}, {&form_.aspectChooser, "视频缩放："},
  };
  // Two rows of three caption and chooser pairs: row = i/3 and column = (i%3)*2, so i = 4 gives
  // row 1, caption at column 2 and chooser at column 3. Chooser columns 1, 3 and 5 share the spare
  // width. The bound 6 is the size of choosers.
  for (int i = 0; i < 6; ++i) {
    QLabel* caption = nullptr;
    QComboBox* chooser = MakeChooser(*choosers[i].first, QString::fromUtf8(choosers[i].second), caption);
    const int row = i / 3, column = (i % 3) * 2;
    grid->addWidget(caption, row, column, Qt::AlignRight | Qt::AlignVCenter);
    grid->addWidget(chooser, row, column + 1);
    grid->setColumnStretch(column + 1, 1);
  }
  return group;
}

}  // namespace gui
