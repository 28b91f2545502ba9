// The middle of the window: the job list on the left; the preview and the list's own buttons on the right.
#include <QGroupBox>
#include <QHBoxLayout>
#include <QToolButton>
#include <QVBoxLayout>

#include "gui/job_list_view.h"
#include "gui/main_window.h"
#include "gui/resources.h"

namespace gui {

// With AShowHint the model's hint is also drawn as text beside the icon; without it the button
// keeps the default icon-only style. StrongFocus lets Tab reach these buttons.
QToolButton* TMainWindow::MakeSmallButton(app::TButton& AModel, const QString& AIcon, bool AShowHint) {
  auto* button = new QToolButton(this);
  button->setObjectName(QString::fromStdString(AModel.Name()));
  button->setIcon(LoadIcon(AIcon));
  button->setIconSize(QSize(18, 18));
  button->setAutoRaise(false);
  button->setFocusPolicy(Qt::StrongFocus);
  bindings_.Button(AModel, button, AShowHint ? TBindings::TLabel::HintText : TBindings::TLabel::Hint);
  if (AShowHint) button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  widgets_[&AModel] = button;
  return button;
}

// The job list takes all spare width (stretch 1); the side column keeps its natural width, and its
// trailing stretch holds the preview and buttons at the top.
QWidget* TMainWindow::BuildJobArea() {
  auto* area = new QWidget(this);
  auto* layout = new QHBoxLayout(area);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(6);

  jobList_ = new TJobListView(form_, bindings_, area);
  // listCommands_ is filled by BuildMenus, which must already have run.
  jobList_->addActions(listCommands_);
  widgets_[&form_.jobList] = jobList_;
  // The list's rename editor is registered under renameEdit, so WidgetOf finds it like any other
  // control.
  widgets_[&form_.renameEdit] = jobList_->RenameEditor();
  layout->addWidget(jobList_, 1);

  auto* side = new QVBoxLayout;
  side->setSpacing(6);
  side->addWidget(BuildPreviewPanel());
  auto* listButtons = new QHBoxLayout;
  listButtons->setSpacing(4);
  listButtons->addWidget(MakeSmallButton(form_.moveUpButton, QStringLiteral("list/move-up"), true));
  listButtons->addWidget(MakeSmallButton(form_.moveDownButton, QStringLiteral("list/move-down"), true));
  listButtons->addWidget(MakeSmallButton(form_.renameButton, QStringLiteral("list/rename"), true));
  side->addLayout(listButtons);
  side->addStretch(1);
  layout->addLayout(side);
  return area;
}

}  // namespace gui
