/*
 * Builds the headless main-window model: the constructor sets up the control models and wires
 * every menu item, toolbar button and chooser to a handler. It also routes the library log and
 * player notifications to handlers while the window is open. Start reads the saved settings into
 * the window, and Close detaches the notifications and stops the converter and the player. Close
 * can run only once, because the closing_ flag is set first; every notification handler checks
 * that flag, so none reaches the model after closing. Window size and skin are read from and
 * written to option.ini through the shared ini_.
 */
#include "app/main_window/main_window.h"

#include <algorithm>
#include <charconv>
#include <string_view>

#include "app/job_journal.h"
#include "app/job_list_columns.h"
#include "base/file_lock.h"
#include "base/paths.h"
#include "engine/converter/media_converter.h"
#include "media/ff_logger.h"
#include "player/component/media_player.h"

namespace app {

namespace {
// The default passed to ReadString for window and skin entries; it is no plain number, so an
// absent entry fails the parse in StoredSide and ReadSkinSetting and falls back like a damaged
// one.
constexpr const char* kMissing = "Error";
// The program's web site; there is none yet.
constexpr const char* kWebSite = "";
}  // namespace

// Members are built in their declaration order in the header, not in this list's order; run_ takes
// *converter_, so converter_ must stay declared before run_ or run_ would get a null converter.
TMainWindowModel::TMainWindowModel(base::TIniFile& AIni, TMainWindowPaths APaths, TOptionsModel& AOptions,
                                   TPlatform APlatform)
    : Options(AOptions),
      ini_(AIni),
      paths_(std::move(APaths)),
      platform_(APlatform),
      converter_(std::make_unique<engine::TMediaConverter>()),
      run_(*converter_, run::TRunController::TOutputFault::ofFailInRun),
      player_(std::make_unique<player::TMediaPlayer>()) {
  // Controls get their hints, ranges and focus scope before the handlers are attached, and both
  // happen before any notification is connected.
  SetUpControls();
  WireCommands();
  // The empty window: adding and the settings only.
  SetJobCommandsEnabled(false);
  // Only the add commands and the settings stay usable in an empty window; stop, pause and resume
  // wait for a run.
  StopGroup.SetEnabled(false);
  PauseGroup.SetEnabled(false);
  ResumeGroup.SetEnabled(false);
  UpdateStopJobItem();
  // Connected last, so no notification arrives before the controls and commands it touches are set
  // up.
  ConnectNotifications();
  // The lock file sits beside the journal with ".lock" appended, for example "jobs.journal"
  // becomes "jobs.journal.lock"; with no journal path, no lock is taken.
  if (!paths_.JournalFile.empty())
    journalLock_ = std::make_unique<base::TFileLock>(paths_.JournalFile + ".lock");
}

void TMainWindowModel::SetUpControls() {
  SetupJobListColumns(jobList);
  // Hidden at start: the rename editor shows only while renaming, and resume and unmute take the
  // place of pause and mute only when those are used.
  renameEdit.SetVisible(false);
  resumeButton.SetVisible(false);
  unmuteButton.SetVisible(false);
  // Every button says what it does when pointed at; the preview's own buttons name the preview, so a
  // reader of the window (or a screen reader) never meets two "暂停" or "停止" of different meaning.
  const std::pair<TControl*, const char*> hints[] = {{&addButton, "添加文件或目录到任务列表"},
                                                     {&removeButton, "从列表删除选中的任务"},
                                                     {&clearButton, "清空任务列表"},
                                                     {&startButton, "开始转换列表中的任务"},
                                                     {&pauseButton, "暂停转换"},
                                                     {&resumeButton, "继续转换"},
                                                     {&stopButton, "停止转换"},
                                                     {&optionsButton, "转换设置"},
                                                     {&skinButton, "更换软件皮肤"},
                                                     {&renameButton, "重命名"},
                                                     {&moveUpButton, "上移"},
                                                     {&moveDownButton, "下移"},
                                                     {&playButton, "播放预览"},
                                                     {&playerPauseButton, "暂停预览"},
                                                     {&playerStopButton, "停止预览"},
                                                     {&muteButton, "静音"},
                                                     {&unmuteButton, "取消静音"},
                                                     {&snapshotButton, "快照"},
                                                     {&snapshotSettingsButton, "快照设置"}};
  // Each pair's control receives its hint text; the array only lives for this loop.
  for (const auto& [control, hint] : hints) control->SetHint(hint);
  // BMP is the checked snapshot type at start, matching CaptureDefaultExt.
  bmpTypeItem.SetChecked(true);
  // The position slider's range is 0 to kPositionSliderWidth, that is 0 to 200.
  positionSlider.SetMax(kPositionSliderWidth);
  // Every control listed here joins the window's one focus scope, Focus.
  for (TControl* c :
       std::initializer_list<TControl*>{&addButton,           &removeButton,        &renameButton,
                                        &clearButton,         &startButton,         &stopButton,
                                        &pauseButton,         &resumeButton,        &moveUpButton,
                                        &moveDownButton,      &optionsButton,       &skinButton,
                                        &categoryChooser,     &presetChooser,       &outputFolderEdit,
                                        &browseButton,        &openFolderButton,    &resolutionChooser,
                                        &videoBitrateChooser, &audioBitrateChooser, &aspectChooser,
                                        &frameRateChooser,    &sampleRateChooser,   &jobList,
                                        &renameEdit,          &positionSlider,      &playButton,
                                        &playerPauseButton,   &playerStopButton,    &muteButton,
                                        &unmuteButton,        &snapshotButton,      &snapshotSettingsButton})
    c->SetFocusScope(&Focus);
}

// Notifications reach the handlers on the UI thread; once the window closes they are ignored.
void TMainWindowModel::ConnectNotifications() {
  // The run controller's reports are bound before the logger and player callbacks.
  BindRun();
  // The callback ignores the logger's first argument; the level is passed on as a plain int.
  media::FFLogger().SetOnLog(
      [this](const void*, uint32_t AThreadID, media::TLogLevel ALevel, const std::string& AMsg) {
        if (!closing_) FFLoggerLog(AThreadID, static_cast<int>(ALevel), AMsg);
      });
  // The screen width and height are passed by reference, so PlayerFileOpen can set the size the
  // player renders at.
  player_->OnFileOpen = [this](player::TCustomPlayer*, int64_t ADuration, int AFrameWidth, int AFrameHeight,
                               int& AScreenWidth, int& AScreenHeight) {
    if (!closing_) PlayerFileOpen(ADuration, AFrameWidth, AFrameHeight, AScreenWidth, AScreenHeight);
  };
  player_->OnPosition = [this](player::TCustomPlayer*, int64_t APTS) {
    if (!closing_) PlayerPosition(APTS);
  };
  player_->OnState = [this](player::TCustomPlayer*, player::TPlayState AState) {
    if (!closing_) PlayerState(AState);
  };
  Options.PreviewSwitchChanged.Connect([this](bool AOn) { converter_->SetPreview(AOn); });
  // Close sets this back to nullptr, so a failed open reported after closing finds no handler.
  platform_.Desktop.OnOpenFailed = [this](const std::string& APath, const std::string& AReason) {
    if (closing_) return;
    Log("***Cannot open " + APath + ": " + AReason);
    // The message puts the path on its own line, so the user can open it by hand.
    platform_.Dialogs.Information(kPromptCaption, "无法打开（" + AReason + "），请手动打开：\n" + APath);
  };
}

// Close returns at once if already called, so closing explicitly and then destroying stops
// everything only once.
TMainWindowModel::~TMainWindowModel() {
  if (!closing_) Close();
}

void TMainWindowModel::WireCommands() {
  WireMenuCommands();
  WirePresetCommands();
  WirePreviewCommands();
}

void TMainWindowModel::WireMenuCommands() {
  // The menu item and its drop-down twin run the same handler.
  for (TButton* item : {static_cast<TButton*>(&addFileItem), static_cast<TButton*>(&addFileDropItem)})
    item->OnClick = [this] { AddFile(); };
  for (TButton* item : {static_cast<TButton*>(&addFilesItem), static_cast<TButton*>(&addFilesDropItem)})
    item->OnClick = [this] { AddFiles(); };
  for (TButton* item : {static_cast<TButton*>(&addFolderItem), static_cast<TButton*>(&addFolderDropItem)})
    item->OnClick = [this] { AddFolder(); };
  // Exit only signals CloseRequested; the view does the closing, and only after the user agrees to
  // drop unconverted jobs.
  exitItem.OnClick = [this] {
    if (ConfirmDroppingJobs("退出")) CloseRequested();
  };
  exportJobsItem.OnClick = [this] { ExportJobList(); };
  importJobsItem.OnClick = [this] { ImportJobList(); };
  // A chained assignment gives the button and the menu item each their own copy of the same
  // lambda.
  moveUpButton.OnClick = moveUpItem.OnClick = [this] { MoveJobUp(); };
  moveDownButton.OnClick = moveDownItem.OnClick = [this] { MoveJobDown(); };
  removeButton.OnClick = removeItem.OnClick = [this] { RemoveSelectedJob(); };
  // Clearing asks first, like exit, while unconverted jobs remain.
  clearButton.OnClick = clearItem.OnClick = [this] {
    if (ConfirmDroppingJobs("清空")) ClearJobs();
  };
  renameButton.OnClick = renameItem.OnClick = [this] { RenameSelectedJob(); };
  startButton.OnClick = startItem.OnClick = [this] { StartRun(); };
  stopButton.OnClick = stopItem.OnClick = [this] { StopRun(); };
  // The menu items share the toolbar handlers, so the pause/resume swap happens for them too.
  pauseButton.OnClick = pauseItem.OnClick = [this] { PauseButtonClick(); };
  resumeButton.OnClick = resumeItem.OnClick = [this] { ResumeButtonClick(); };
  optionsButton.OnClick = optionsItem.OnClick = [this] { platform_.Dialogs.ShowOptions(); };
  skinButton.OnClick = skinItem.OnClick = [this] { ChooseSkin(); };
  browseButton.OnClick = [this] { BrowseOutputFolder(); };
  openFolderButton.OnClick = [this] { OpenOutputFolder(); };
  helpItem.OnClick = [this] { platform_.Desktop.OpenDocument(paths_.HelpFile); };
  // The link beside the output folder is the guide's; the menu's web site item opens the program's
  // site, and shows only when there is one.
  webSiteLink.OnClick = [this] { platform_.Desktop.OpenDocument(paths_.HelpFile); };
  // The item is hidden when kWebSite holds no address.
  webSiteItem.SetVisible(!std::string_view(kWebSite).empty());
  webSiteItem.OnClick = [this] { platform_.Desktop.OpenUrl(kWebSite); };
  aboutItem.OnClick = [this] { platform_.Dialogs.ShowAbout(); };
  logItem.OnClick = [this] { LogWindowRequested(); };
}

void TMainWindowModel::WirePresetCommands() {
  categoryChooser.OnChange = [this] { CategoryChanged(); };
  presetChooser.OnChange = [this] { PresetChanged(); };
  resolutionChooser.OnChange = [this] { ResolutionChanged(); };
  videoBitrateChooser.OnChange = [this] { VideoBitrateChanged(); };
  audioBitrateChooser.OnChange = [this] { AudioBitrateChanged(); };
  aspectChooser.OnChange = [this] { AspectChanged(); };
  frameRateChooser.OnChange = [this] { FrameRateChanged(); };
  sampleRateChooser.OnChange = [this] { SampleRateChanged(); };
  // The stop item is updated before the selection handler runs, so it matches the new selection.
  jobList.OnSelectItem = [this] {
    UpdateStopJobItem();
    JobSelectionChanged();
  };
  stopJobItem.OnClick = [this] { StopSelectedJob(); };
  retryItem.OnClick = [this] { RetrySelectedJobs(); };
}

void TMainWindowModel::WirePreviewCommands() {
  playButton.OnClick = [this] { PlayPreview(); };
  playerPauseButton.OnClick = [this] { PausePreview(); };
  playerStopButton.OnClick = [this] { RestartPreview(); };
  muteButton.OnClick = [this] { MutePreview(); };
  unmuteButton.OnClick = [this] { UnmutePreview(); };
  snapshotButton.OnClick = [this] { SaveSnapshot(); };
  snapshotSettingsButton.OnClick = [this] { SyncSnapshotTypeMark(); };
  openSnapshotFolderItem.OnClick = [this] { OpenSnapshotFolder(); };
  setSnapshotFolderItem.OnClick = [this] { ChooseSnapshotFolder(); };
  // The type items write their choice when the user picks them (a pick checks the item).
  const std::pair<TRadioButton*, player::TPictureType> typeItems[] = {
      {&bmpTypeItem, player::TPictureType::ptBMP},
      {&jpgTypeItem, player::TPictureType::ptJPG},
      {&gifTypeItem, player::TPictureType::ptGIF},
      {&pngTypeItem, player::TPictureType::ptPNG}};
  // Item and type are taken into the lambda by init-capture, because a structured binding cannot
  // be captured directly in C++17.
  for (const auto& [item, type] : typeItems)
    item->OnClick = [this, item = item, type = type] {
      // A pick writes the type only when it checks the item and does not come from
      // SyncSnapshotTypeMark setting the marks from option.ini.
      if (item->Checked() && !syncingTypeMark_) SetSnapshotType(type);
    };
}

// Settings are read in this order: an empty job table, then the output folder, the skin, and last
// the category chooser.
void TMainWindowModel::Start() {
  ResetJobTable();
  ReadOutputFolderSetting();
  ReadSkinSetting();
  FillCategories();
  // No slider drag can be in progress at start, so player positions are free to move the slider.
  positionSliderHeld = false;
}

// Calls after the first return here; closing_ is set before anything is stopped, so the reports of
// a stopping converter or player are dropped.
void TMainWindowModel::Close() {
  if (closing_) return;
  closing_ = true;  // from here on no notification reaches the handlers
  platform_.Desktop.OnOpenFailed = nullptr;
  renameEdit.SetVisible(false);
  // Per the header, the converter is stopped and waited for before the player is stopped and the
  // logger detached.
  converter_->Stop(true);
  player_->Stop(true);
  media::FFLogger().SetOnLog(nullptr);
  // A normal close: nothing to restore next time. A journal not yet read (the close came while the
  // restore question was up) stays for the next start.
  if (JournalOwned() && journalAdopted_) RemoveJobJournal(paths_.JournalFile);
}

// Only the pointer is kept; the view owns the panel, and null means there is none.
void TMainWindowModel::SetVideoPanel(player::VideoSink* APanel) { videoPanel_ = APanel; }

// The player is told to recompute where its video appears on screen.
void TMainWindowModel::WindowMoved() { player_->UpdateScreenPosition(); }

// ---- Command state ----

void TMainWindowModel::SetSettingsEnabled(bool AEnabled) { SettingsGroup.SetEnabled(AEnabled); }

// The add commands are not in these groups and stay usable.
void TMainWindowModel::SetJobCommandsEnabled(bool AEnabled) {
  RemoveGroup.SetEnabled(AEnabled);
  RenameGroup.SetEnabled(AEnabled);
  ClearGroup.SetEnabled(AEnabled);
  StartGroup.SetEnabled(AEnabled);
}

// The line is stored before LogAppended fires, so a handler already sees it in LogLines.
void TMainWindowModel::Log(const std::string& ALine) {
  LogLines.push_back(ALine);
  LogAppended(ALine);
}

// Blank lines before and after set a heading apart in the log.
void TMainWindowModel::LogGroup(const std::string& ALine) {
  Log("");
  Log(ALine);
  Log("");
}

// ---- Window size ----

namespace {
constexpr const char* kWindowSection = "Window";
// A stored side above this is taken as damaged and replaced by the fallback, not clamped.
constexpr int kLargestSide = 16384;

// A whole number written plainly within [ALeast, kLargestSide], else AFallback.
int StoredSide(const std::string& AText, int ALeast, int AFallback) {
  int value = 0;
  const auto [ptr, ec] = std::from_chars(AText.data(), AText.data() + AText.size(), value);
  // Empty text, a failed parse or trailing characters give the fallback; "801x", " 900" and
  // "Error" all fail.
  if (AText.empty() || ec != std::errc() || ptr != AText.data() + AText.size()) return AFallback;
  // Small values are raised, large ones replaced: with a least of 801, "640" gives 801, "-5" gives
  // 801 and "20000" gives the fallback.
  return value < ALeast ? ALeast : value > kLargestSide ? AFallback : value;
}
}  // namespace

// The least and the fallback are both the first size, so width and height are never below 801 ×
// 541.
TMainWindowModel::TWindowSize TMainWindowModel::StoredWindowSize() const {
  TWindowSize size;
  size.Width = StoredSide(ini_.ReadString(kWindowSection, "Width", kMissing), kClientWidth, kClientWidth);
  size.Height = StoredSide(ini_.ReadString(kWindowSection, "Height", kMissing), kClientHeight, kClientHeight);
  // Only the exact text "1" means maximized; "true" or "2" read as not maximized.
  size.Maximized = ini_.ReadString(kWindowSection, "Maximized", "0") == "1";
  return size;
}

void TMainWindowModel::StoreWindowSize(const TWindowSize& ASize) {
  const TWindowSize stored = StoredWindowSize();
  // Writes are skipped when the stored entries, read back after the same clamping, already match.
  if (stored.Width == ASize.Width && stored.Height == ASize.Height && stored.Maximized == ASize.Maximized)
    return;  // nothing to write
  // Written sizes are raised to the first size, for example a width of 700 is stored as 801.
  ini_.WriteString(kWindowSection, "Width", std::to_string(std::max(ASize.Width, kClientWidth)));
  ini_.WriteString(kWindowSection, "Height", std::to_string(std::max(ASize.Height, kClientHeight)));
  ini_.WriteString(kWindowSection, "Maximized", ASize.Maximized ? "1" : "0");
}

// ---- Skin ----

void TMainWindowModel::SelectSkin(int AIndex) {
  skinIndex_ = AIndex;
  SkinChanged(AIndex);
}

void TMainWindowModel::ReadSkinSetting() {
  // With no option.ini yet, the entry is written and kBuiltInSkin is shown without reading
  // anything.
  if (!ini_.Exists()) {
    ini_.WriteString("Skin", "SetSkin", "0");
    SelectSkin(kBuiltInSkin);
    return;
  }
  // Anything but a skin index written plainly counts as missing.
  const std::string stored = ini_.ReadString("Skin", "SetSkin", kMissing);
  int index = -1;
  const auto [ptr, ec] = std::from_chars(stored.data(), stored.data() + stored.size(), index);
  // The index must be plain digits within 0 to 10 and print back the same: "07" and "-0" parse but
  // differ from "7" and "0", and "11" is out of range.
  const bool usable = !stored.empty() && ec == std::errc() && ptr == stored.data() + stored.size() &&
                      index >= 0 && index < kSkinCount && std::to_string(index) == stored;
  // An unusable entry is overwritten with "0" and skin 0 is shown.
  if (!usable) {
    ini_.WriteString("Skin", "SetSkin", "0");
    index = 0;
  }
  SelectSkin(index);
}

void TMainWindowModel::WriteSkinSetting() { ini_.WriteString("Skin", "SetSkin", std::to_string(skinIndex_)); }

void TMainWindowModel::ChooseSkin() {
  // The chooser starts at the current skin; no value means the user cancelled.
  const std::optional<int> chosen = platform_.Dialogs.ChooseSkin(skinIndex_);
  // A cancelled or out-of-range choice keeps the current skin.
  if (chosen && *chosen >= 0 && *chosen < kSkinCount) SelectSkin(*chosen);
  // The skin index is stored even when it did not change.
  WriteSkinSetting();
}

}  // namespace app
