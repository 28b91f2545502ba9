/*
 * Builds the Qt main window around the app's window model form_ and relays between the two.
 * WidgetOf and ActionOf look up the widget or action kept for a model control in widgets_ and
 * actions_. Model signals connected through bindings_ drive the caption, skin, focus, closing, the
 * log window and stay-on-top. The video panel is handed to the model at the end of construction
 * and taken back in the destructor. Window events go the other way: the size on close, moves, and
 * dropped files through OnFilesDropped.
 */
#include "gui/main_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QGroupBox>
#include <QLabel>
#include <QMimeData>
#include <QScreen>
#include <QStatusBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "gui/job_list_view.h"
#include "gui/log_window.h"
#include "gui/position_slider.h"
#include "gui/qt_text.h"
#include "gui/resources.h"
#include "gui/skins.h"
#include "gui/stop_signals.h"
#include "gui/video_widget.h"

namespace gui {

TMainWindow::TMainWindow(app::TMainWindowModel& AForm, QWidget* AParent)
    : QMainWindow(AParent), form_(AForm) {
  setObjectName(QStringLiteral("mainWindow"));
  setWindowTitle(ToQ(form_.WindowCaption()));
  setWindowIcon(AppIcon());
  setAcceptDrops(true);

  BuildMenus();
  BuildToolBar();
  auto* central = new QWidget(this);
  auto* layout = new QVBoxLayout(central);
  layout->setContentsMargins(6, 4, 6, 6);
  layout->setSpacing(6);
  layout->addWidget(BuildJobArea(), 1);
  layout->addWidget(BuildOutputPanel());
  layout->addWidget(BuildPresetPanel());
  setCentralWidget(central);
  BuildStatusBar();
  // SetTabOrder looks widgets up, so it runs after every panel is built.
  SetTabOrder();
  // 801 × 541 is the first and the smallest size; larger, the list and the preview grow.
  setMinimumSize(app::TMainWindowModel::kClientWidth, app::TMainWindowModel::kClientHeight);
  resize(app::TMainWindowModel::kClientWidth, app::TMainWindowModel::kClientHeight);

  bindings_.Connect(form_.SkinChanged, [](int AIndex) { ApplySkin(AIndex); });
  bindings_.Connect(form_.CaptionChanged,
                    [this](const std::string& ACaption) { setWindowTitle(ToQ(ACaption)); });
  bindings_.Connect(form_.Focus.FocusChanged,
                    [this](app::TControl* AControl) { FollowModelFocus(AControl); });
  bindings_.Connect(form_.CloseRequested, [this] { close(); });
  bindings_.Connect(form_.LogWindowRequested, [this] { ShowLogWindow(); });
  bindings_.Connect(form_.VideoPanelRepaint, [this] { videoPanel_->Clear(); });
  bindings_.Connect(form_.StayOnTopChanged, [this](bool AOn) {
    setWindowFlag(Qt::WindowStaysOnTopHint, AOn);
    show();  // changing a window flag hides the window
  });
  form_.SetVideoPanel(videoPanel_);
}

TMainWindow::~TMainWindow() {
  // The player must not draw into a panel that is going.
  form_.Close();
  form_.SetVideoPanel(nullptr);
}

QToolButton* TMainWindow::ToolButton(const app::TButton& AModel) const {
  // nullptr when the control has no widget or its widget is not a QToolButton.
  return qobject_cast<QToolButton*>(WidgetOf(AModel));
}

QWidget* TMainWindow::WidgetOf(const app::TControl& AModel) const {
  const auto it = widgets_.find(&AModel);
  return it == widgets_.end() ? nullptr : it->second;
}

QAction* TMainWindow::ActionOf(const app::TControl& AModel) const {
  const auto it = actions_.find(&AModel);
  return it == actions_.end() ? nullptr : it->second;
}

void TMainWindow::SetTabOrder() {
  // Top to bottom, left to right, as the window reads.
  const app::TControl* order[] = {
      &form_.jobList,           &form_.moveUpButton,
      &form_.moveDownButton,    &form_.renameButton,
      &form_.positionSlider,    &form_.playButton,
      &form_.playerPauseButton, &form_.playerStopButton,
      &form_.muteButton,        &form_.unmuteButton,
      &form_.snapshotButton,    &form_.snapshotSettingsButton,
      &form_.categoryChooser,   &form_.presetChooser,
      &form_.outputFolderEdit,  &form_.browseButton,
      &form_.openFolderButton,  &form_.webSiteLink,
      &form_.resolutionChooser, &form_.videoBitrateChooser,
      &form_.frameRateChooser,  &form_.audioBitrateChooser,
      &form_.sampleRateChooser, &form_.aspectChooser,
  };
  QWidget* previous = nullptr;
  for (const app::TControl* control : order) {
    QWidget* widget = WidgetOf(*control);
    // Controls without a widget are skipped, and the chain goes on from the last widget found.
    if (widget == nullptr) continue;
    if (previous != nullptr) setTabOrder(previous, widget);
    previous = widget;
  }
}

void TMainWindow::FollowModelFocus(app::TControl* AControl) {
  QWidget* widget = AControl != nullptr ? WidgetOf(*AControl) : nullptr;
  // A hidden or disabled widget is not given the focus; the model's choice is then ignored.
  if (widget != nullptr && widget->isEnabled() && !widget->isHidden()) widget->setFocus(Qt::OtherFocusReason);
}

void TMainWindow::ShowLogWindow() {
  // Made on the first request and kept afterwards, so its filter choice and position survive
  // closing it.
  if (logWindow_ == nullptr) logWindow_ = new TLogWindow(form_, this);
  logWindow_->show();
  logWindow_->raise();
  logWindow_->activateWindow();
}

void TMainWindow::BuildStatusBar() {
  // The run going on, its stopping, or how the last one ended, with the output folder.
  statusLine_ = new QLabel(ToQ(form_.StatusText), this);
  statusLine_->setObjectName(QStringLiteral("statusLine"));
  statusLine_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  statusLine_->setMinimumWidth(0);
  // Ignored lets the label shrink below its text, so a long status cannot widen the window.
  statusLine_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  statusBar()->addWidget(statusLine_, 1);
  statusBar()->setSizeGripEnabled(true);
  bindings_.Connect(form_.StatusChanged, [this](const std::string& AText) {
    statusLine_->setText(ToQ(AText));
    // A long folder is cut in the line; the tool tip has it whole.
    statusLine_->setToolTip(ToQ(AText));
  });
}

void TMainWindow::RestoreSize() {
  const app::TMainWindowModel::TWindowSize size = form_.StoredWindowSize();
  resize(size.Width, size.Height);
  // The size is set before maximizing, so a later restore from maximized returns to the stored
  // size.
  if (size.Maximized) setWindowState(windowState() | Qt::WindowMaximized);
}

void TMainWindow::resizeEvent(QResizeEvent* AEvent) {
  QMainWindow::resizeEvent(AEvent);
  // The video panel keeps its shape and takes a part of the width beyond the first size, as far as
  // the height beyond it allows.
  const double extraWidth = std::max(width() - app::TMainWindowModel::kClientWidth, 0);
  // If the window is 200 pixels wider than the first size but no taller, the result is min(panel
  // width + 70, panel height × aspect), which is the first width. The panel grows only once the
  // window is taller as well.
  const double extraHeight = std::max(height() - app::TMainWindowModel::kClientHeight, 0);
  const double aspect =
      double(app::TMainWindowModel::kVideoPanelWidth) / app::TMainWindowModel::kVideoPanelHeight;
  const int panelWidth =
      static_cast<int>(std::min(app::TMainWindowModel::kVideoPanelWidth + extraWidth * 0.35,
                                (app::TMainWindowModel::kVideoPanelHeight + extraHeight) * aspect));
  videoPanel_->setFixedSize(panelWidth, static_cast<int>(panelWidth / aspect));
  positionSlider_->setFixedWidth(panelWidth);
}

void TMainWindow::closeEvent(QCloseEvent* AEvent) {
  // A window the model has already closed does not store its size again.
  if (!form_.Closed()) {
    // Maximized or full screen, the normal geometry is stored so that a later start has a usable
    // size; the maximized flag is stored beside it.
    const QSize size = isMaximized() || isFullScreen() ? normalGeometry().size() : this->size();
    form_.StoreWindowSize({size.width(), size.height(), isMaximized()});
  }
  // During a run the user says first whether to stop it; going on keeps the window open.
  if (!form_.ConfirmClose(!property(kClosedBySignal).toBool())) {
    AEvent->ignore();
    return;
  }
  // The rows and the caption say the run is stopping before the window waits for it.
  repaint();
  // ExcludeUserInputEvents lets the repaint and queued updates run while keeping clicks from
  // acting on a closing window.
  QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  form_.Close();
  AEvent->accept();
}

void TMainWindow::moveEvent(QMoveEvent* AEvent) {
  QMainWindow::moveEvent(AEvent);
  form_.WindowMoved();
}

void TMainWindow::showEvent(QShowEvent* AEvent) {
  QMainWindow::showEvent(AEvent);
  // Centred only on the first show; later shows, such as the one after a stay-on-top change, keep
  // the position.
  if (centred_) return;
  centred_ = true;
  if (const QScreen* screen = this->screen(); screen != nullptr && !isMaximized()) {
    QRect frame = frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    move(frame.topLeft());
  }
}

void TMainWindow::dragEnterEvent(QDragEnterEvent* AEvent) {
  // Only drags carrying URLs are accepted, and only while adding files is enabled.
  if (AEvent->mimeData()->hasUrls() && form_.addFilesItem.Enabled()) AEvent->acceptProposedAction();
}

void TMainWindow::dropEvent(QDropEvent* AEvent) {
  std::vector<std::string> files;
  for (const QUrl& url : AEvent->mimeData()->urls())
    if (url.isLocalFile()) files.push_back(FromQ(url.toLocalFile()));
  // Non-local URLs are ignored; with no local file or no handler set, the drop is not accepted.
  if (files.empty() || !OnFilesDropped) return;
  AEvent->acceptProposedAction();
  OnFilesDropped(files);
}

}  // namespace gui
