// "视频预览": the video panel, the position slider and the player buttons with the snapshot menu.
#include <QActionGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QMenu>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>

#include "gui/live_preview.h"
#include "gui/main_window.h"
#include "gui/position_slider.h"
#include "gui/qt_text.h"
#include "gui/resources.h"
#include "gui/video_widget.h"

namespace gui {

// The video panel has the model's fixed size. A layout with no margins on the panel makes the live
// preview pane cover all of it. The slider and the button row sit below, centred.
QGroupBox* TMainWindow::BuildPreviewPanel() {
  auto* group = new QGroupBox(QStringLiteral("视频预览"), this);
  group->setObjectName(QStringLiteral("previewPanel"));
  auto* layout = new QVBoxLayout(group);
  layout->setContentsMargins(6, 6, 6, 6);
  layout->setSpacing(4);

  videoPanel_ = new TVideoWidget(group);
  videoPanel_->setObjectName(QStringLiteral("videoPanel"));
  videoPanel_->setAccessibleName(QStringLiteral("视频画面"));
  videoPanel_->setFixedSize(app::TMainWindowModel::kVideoPanelWidth,
                            app::TMainWindowModel::kVideoPanelHeight);
  layout->addWidget(videoPanel_, 0, Qt::AlignHCenter);
  // During a run with the live preview on, the converting jobs' pictures cover the player's.
  livePane_ = new TLivePreviewPane(videoPanel_);
  auto* cover = new QVBoxLayout(videoPanel_);
  cover->setContentsMargins(0, 0, 0, 0);
  cover->addWidget(livePane_);

  // The slider is given form_ and bindings_ and registered under positionSlider, so WidgetOf finds
  // it.
  positionSlider_ = new TPositionSlider(form_, bindings_, group);
  positionSlider_->setFixedWidth(app::TMainWindowModel::kPositionSliderWidth);
  widgets_[&form_.positionSlider] = positionSlider_;
  layout->addWidget(positionSlider_, 0, Qt::AlignHCenter);

  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(2);
  const std::pair<app::TButton*, const char*> players[] = {
      {&form_.playButton, "player/play"},       {&form_.playerPauseButton, "player/pause"},
      {&form_.playerStopButton, "player/stop"}, {&form_.muteButton, "player/mute"},
      {&form_.unmuteButton, "player/unmute"},   {&form_.snapshotButton, "player/snapshot"},
  };
  // Icon-only buttons: their hints are not drawn as text.
  for (const auto& [model, icon] : players)
    buttons->addWidget(MakeSmallButton(*model, QLatin1String(icon), false));

  // A snapshot says where it went: beside its button at once, and in its tip afterwards.
  bindings_.Connect(form_.SnapshotSaved, [this](const std::string& AFile) {
    // The button is looked up on each save, and nothing is shown if none is registered. The tip
    // appears at the button's lower-left corner: mapToGlobal of (0, height).
    QWidget* button = WidgetOf(form_.snapshotButton);
    if (button == nullptr) return;
    const QString text = QStringLiteral("快照已保存到：\n") + ToQ(AFile);
    button->setToolTip(text);
    QToolTip::showText(button->mapToGlobal(QPoint(0, button->height())), text, button);
  });

  QToolButton* settings = BuildSnapshotSettingsButton(group);
  buttons->addWidget(settings);
  buttons->addStretch(1);
  layout->addLayout(buttons);
  return group;
}

// Bound through a watch rather than as a button: presence, tooltip and accessible name follow the
// model's hint, and the hint becomes the button's text only if its icon failed to load.
QToolButton* TMainWindow::BuildSnapshotSettingsButton(QWidget* AParent) {
  // The settings button only opens its menu; opening it brings the type marks in line with option.ini.
  app::TButton& settingsModel = form_.snapshotSettingsButton;
  auto* settings = new QToolButton(AParent);
  settings->setObjectName(QString::fromStdString(settingsModel.Name()));
  settings->setIcon(LoadIcon(QStringLiteral("player/settings")));
  settings->setIconSize(QSize(18, 18));
  settings->setPopupMode(QToolButton::InstantPopup);
  settings->setFocusPolicy(Qt::StrongFocus);
  bindings_.Watch(settingsModel, [&settingsModel, settings] {
    ShowPresence(settingsModel, settings);
    const QString hint = ToQ(settingsModel.Hint());
    settings->setText(settings->icon().isNull() ? hint : QString());
    settings->setToolTip(hint);
    settings->setAccessibleName(hint);
  });
  widgets_[&settingsModel] = settings;
  auto* menu = new QMenu(settings);
  AddAction(menu, form_.openSnapshotFolderItem);
  AddAction(menu, form_.setSnapshotFolderItem);
  menu->addSeparator();
  QMenu* types = menu->addMenu(ToQ(form_.snapshotTypeMenu.Caption()));
  // The group makes the four type actions exclusive, so checking one unchecks the others.
  auto* exclusive = new QActionGroup(types);
  for (app::TRadioButton* item :
       {&form_.bmpTypeItem, &form_.jpgTypeItem, &form_.gifTypeItem, &form_.pngTypeItem}) {
    QAction* action = types->addAction(QString());
    action->setObjectName(QString::fromStdString(item->Name()));
    exclusive->addAction(action);
    bindings_.RadioAction(*item, action);
    actions_[item] = action;
  }
  // The model's Click runs on every aboutToShow, before the menu is drawn, so the marks are
  // current when it appears.
  connect(menu, &QMenu::aboutToShow, this, [&settingsModel] { settingsModel.Click(); });
  settings->setMenu(menu);
  return settings;
}

}  // namespace gui
