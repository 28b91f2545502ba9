// The menu bar and the toolbar: every command of the window, each a mirror of its model.
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QToolButton>

#include "gui/job_list_view.h"
#include "gui/main_window.h"
#include "gui/resources.h"

namespace gui {

// The action starts with no text and is handed to bindings_ with its model. The object name is the
// model's name, and actions_ is keyed by the model's address, which is what ActionOf searches.
QAction* TMainWindow::AddAction(QMenu* AMenu, app::TButton& AModel) {
  auto* action = AMenu->addAction(QString());
  action->setObjectName(QString::fromStdString(AModel.Name()));
  bindings_.Action(AModel, action);
  actions_[&AModel] = action;
  return action;
}

// The remove, clear, rename, up and down actions are kept here for listCommands_, which
// BuildJobArea gives to the job list; run after it, the list would get an empty set.
void TMainWindow::BuildMenus() {
  QMenuBar* bar = menuBar();
  QMenu* file = bar->addMenu(QStringLiteral("文件"));
  AddAction(file, form_.addFileItem)->setShortcut(QKeySequence::Open);
  AddAction(file, form_.addFilesItem);
  AddAction(file, form_.addFolderItem);
  file->addSeparator();
  AddAction(file, form_.importJobsItem);
  AddAction(file, form_.exportJobsItem);
  file->addSeparator();
  QAction* remove = AddAction(file, form_.removeItem);
  QAction* clear = AddAction(file, form_.clearItem);
  QAction* rename = AddAction(file, form_.renameItem);
  file->addSeparator();
  QAction* up = AddAction(file, form_.moveUpItem);
  QAction* down = AddAction(file, form_.moveDownItem);
  file->addSeparator();
  AddAction(file, form_.exitItem)->setShortcut(QKeySequence::Quit);
  // Delete and F2 act on the job list only, so the rename editor keeps both keys for its text.
  remove->setShortcut(QKeySequence::Delete);
  rename->setShortcut(Qt::Key_F2);
  // These two actions are also added to the job list through listCommands_, and this context ties
  // their keys to that list and its children.
  for (QAction* listCommand : {remove, rename})
    listCommand->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  // The row menu's own commands: converting the selected rows again between runs, and stopping the
  // selected job of a run (the last entry).
  auto* rowSeparator = new QAction(this);
  rowSeparator->setSeparator(true);
  // Retry and stop-job are bound and registered just as AddAction does, but they sit in no menu of
  // the bar. They appear only in the job list's menu, and the window owns them.
  auto* retry = new QAction(this);
  retry->setObjectName(QString::fromStdString(form_.retryItem.Name()));
  bindings_.Action(form_.retryItem, retry);
  actions_[&form_.retryItem] = retry;
  auto* stopJob = new QAction(this);
  stopJob->setObjectName(QString::fromStdString(form_.stopJobItem.Name()));
  bindings_.Action(form_.stopJobItem, stopJob);
  actions_[&form_.stopJobItem] = stopJob;
  // Menu order as shown in the job list: up, down, rename, remove, clear, separator, retry, stop
  // job.
  listCommands_ = {up, down, rename, remove, clear, rowSeparator, retry, stopJob};

  QMenu* convert = bar->addMenu(QStringLiteral("转换"));
  AddAction(convert, form_.startItem);
  AddAction(convert, form_.pauseItem);
  AddAction(convert, form_.resumeItem);
  AddAction(convert, form_.stopItem);

  QMenu* settings = bar->addMenu(QStringLiteral("设置"));
  AddAction(settings, form_.optionsItem);
  AddAction(settings, form_.skinItem);

  QMenu* help = bar->addMenu(QStringLiteral("帮助"));
  AddAction(help, form_.helpItem)->setShortcut(QKeySequence::HelpContents);
  AddAction(help, form_.webSiteItem);
  AddAction(help, form_.logItem);
  help->addSeparator();
  AddAction(help, form_.aboutItem);
}

// toolBar_ must exist before this runs, as it parents the button. The icon name gets a "toolbar/"
// prefix, so "add" loads "toolbar/add".
QToolButton* TMainWindow::AddToolButton(app::TButton& AModel, const QString& AIcon) {
  auto* button = new QToolButton(toolBar_);
  button->setObjectName(QString::fromStdString(AModel.Name()));
  button->setIcon(LoadIcon(QStringLiteral("toolbar/") + AIcon));
  button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  button->setAutoRaise(true);
  button->setMinimumWidth(52);
  // The returned action is the button's place on the toolbar, which the watch below shows or
  // hides.
  QAction* place = toolBar_->addWidget(button);
  bindings_.Button(AModel, button);
  // A toolbar shows or hides its widgets through their places.
  bindings_.Watch(AModel, [&AModel, place] { place->setVisible(AModel.Visible()); });
  widgets_[&AModel] = button;
  return button;
}

void TMainWindow::BuildToolBar() {
  toolBar_ = addToolBar(QStringLiteral("工具栏"));
  toolBar_->setObjectName(QStringLiteral("toolBar"));
  toolBar_->setMovable(false);
  toolBar_->setFloatable(false);
  toolBar_->setIconSize(QSize(28, 28));
  // With its view action disabled and the window's context menu off, the toolbar cannot be hidden
  // by the user.
  toolBar_->toggleViewAction()->setEnabled(false);
  setContextMenuPolicy(Qt::NoContextMenu);

  // The add button carries the three drop-down add commands; in InstantPopup mode a press opens
  // this menu at once.
  QToolButton* add = AddToolButton(form_.addButton, QStringLiteral("add"));
  auto* addMenu = new QMenu(add);
  AddAction(addMenu, form_.addFileDropItem);
  AddAction(addMenu, form_.addFilesDropItem);
  AddAction(addMenu, form_.addFolderDropItem);
  add->setMenu(addMenu);
  add->setPopupMode(QToolButton::InstantPopup);
  AddToolButton(form_.removeButton, QStringLiteral("remove"));
  AddToolButton(form_.clearButton, QStringLiteral("clear"));
  toolBar_->addSeparator();
  AddToolButton(form_.startButton, QStringLiteral("start"));
  AddToolButton(form_.pauseButton, QStringLiteral("pause"));
  AddToolButton(form_.resumeButton, QStringLiteral("resume"));
  AddToolButton(form_.stopButton, QStringLiteral("stop"));
  toolBar_->addSeparator();
  AddToolButton(form_.optionsButton, QStringLiteral("options"));
  AddToolButton(form_.skinButton, QStringLiteral("skin"));
}

}  // namespace gui
