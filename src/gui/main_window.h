#pragma once
// The main window "Vornel": menus, toolbar, job list, output panel, the "预置选项" choosers and the
// "视频预览" panel, each widget a mirror of its control model in TMainWindowModel.
#include <QMainWindow>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/main_window/main_window.h"
#include "gui/control_binding.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QToolBar;
class QToolButton;

namespace gui {

class TJobListView;
class TLinkLabel;
class TLivePreviewPane;
class TLogWindow;
class TOfficeCombo;
class TPositionSlider;
class TVideoWidget;

class TMainWindow : public QMainWindow {
  Q_OBJECT

 public:
  explicit TMainWindow(app::TMainWindowModel& AForm, QWidget* AParent = nullptr);
  ~TMainWindow() override;

  // Files and folders dropped on the window; the session adds them as jobs.
  std::function<void(const std::vector<std::string>&)> OnFilesDropped;

  // The widgets, for tests and screenshots.
  TJobListView* JobList() const { return jobList_; }
  TVideoWidget* VideoPanel() const { return videoPanel_; }
  TLivePreviewPane* LivePreview() const { return livePane_; }
  TOfficeCombo* CategoryChooser() const { return categoryChooser_; }
  TOfficeCombo* PresetChooser() const { return presetChooser_; }
  QToolButton* ToolButton(const app::TButton& AModel) const;
  // The widget or action mirroring a model, by the model's name.
  QWidget* WidgetOf(const app::TControl& AModel) const;
  QAction* ActionOf(const app::TControl& AModel) const;
  // The size the user left the window at (option.ini), before it is first shown.
  void RestoreSize();
  // "日志", made on first use; null before.
  void ShowLogWindow();
  TLogWindow* LogWindow() const { return logWindow_; }

 protected:
  void closeEvent(QCloseEvent* AEvent) override;
  void resizeEvent(QResizeEvent* AEvent) override;
  void moveEvent(QMoveEvent* AEvent) override;
  void showEvent(QShowEvent* AEvent) override;
  void dragEnterEvent(QDragEnterEvent* AEvent) override;
  void dropEvent(QDropEvent* AEvent) override;

 private:
  // Built in this order; each in its own file.
  void BuildMenus();               // main_window_commands.cpp
  void BuildToolBar();             // main_window_commands.cpp
  QWidget* BuildJobArea();         // main_window_jobs.cpp
  QGroupBox* BuildPreviewPanel();  // main_window_preview.cpp
  QToolButton* BuildSnapshotSettingsButton(QWidget* AParent);
  QWidget* BuildOutputPanel();  // main_window_output.cpp
  void BuildStatusBar();
  QLabel* BuildFormatChoosers(QWidget* AParent);
  TLinkLabel* BuildHelpLink(QWidget* AParent);
  QGroupBox* BuildPresetPanel();  // main_window_output.cpp
  void SetTabOrder();
  void FollowModelFocus(app::TControl* AControl);

  QAction* AddAction(QMenu* AMenu, app::TButton& AModel);
  QToolButton* AddToolButton(app::TButton& AModel, const QString& AIcon);
  QToolButton* MakeSmallButton(app::TButton& AModel, const QString& AIcon, bool AShowHint);
  QComboBox* MakeChooser(app::TComboBox& AModel, const QString& ALabel, QLabel*& ACaption);

  app::TMainWindowModel& form_;
  TBindings bindings_;
  std::map<const app::TControl*, QWidget*> widgets_;
  std::map<const app::TControl*, QAction*> actions_;
  QToolBar* toolBar_ = nullptr;
  QList<QAction*> listCommands_;  // the job list's own menu
  TJobListView* jobList_ = nullptr;
  TLogWindow* logWindow_ = nullptr;
  QLabel* statusLine_ = nullptr;
  TVideoWidget* videoPanel_ = nullptr;
  TLivePreviewPane* livePane_ = nullptr;
  TPositionSlider* positionSlider_ = nullptr;
  TOfficeCombo* categoryChooser_ = nullptr;
  TOfficeCombo* presetChooser_ = nullptr;
  bool centred_ = false;
};

}  // namespace gui
