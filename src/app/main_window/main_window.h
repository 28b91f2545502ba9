#pragma once
// The main window as a headless presentation model: its state, its controls as models and its
// handlers. A view mirrors the controls and turns the user's actions into these calls; every behaviour
// here runs without a display. UI thread only: notifications of the conversion component and the
// player reach the handlers on the UI thread.
//
// Controls and handlers are named by what they are and do; the name each had in the original window
// stays in the comment beside it.
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/controls/button.h"
#include "app/controls/check_box.h"
#include "app/controls/combo_box.h"
#include "app/controls/command_group.h"
#include "app/controls/edit.h"
#include "app/controls/list_view.h"
#include "app/controls/office_combo_box.h"
#include "app/controls/slider.h"
#include "app/job_draft.h"
#include "app/main_window/job_list.h"
#include "app/main_window/output_folder.h"
#include "app/main_window/presets.h"
#include "app/main_window/preview.h"
#include "app/main_window/run.h"
#include "app/options_model.h"
#include "app/platform.h"
#include "app/run/run_controller.h"
#include "base/ini_file.h"
#include "catalogue/catalogue.h"
#include "player/snapshot/picture_writer.h"
#include "player/types/player_types.h"

namespace base {
class TFileLock;
}  // namespace base
namespace engine {
class TMediaConverter;
}  // namespace engine
namespace player {
class TCustomPlayer;
class VideoSink;
}  // namespace player

namespace app {

// Where the window finds its files and folders (TForm1Paths).
struct TMainWindowPaths {
  std::string DefaultOutputFolder;    // created and stored on first start
  std::string DefaultSnapshotFolder;  // created and stored on the first snapshot
  std::string LibraryFolder;          // the LibAV folder the libraries are loaded from first
  std::string SoundFile;              // the after-run sound
  std::string HelpFile;               // the help pages
  std::string JournalFile;            // the job list's journal; empty: none is kept
  std::string HomeFolder;             // the user's home: an output folder inside it is made unasked
};

inline constexpr const char* kProductName = "Vornel";
inline constexpr const char* kPromptCaption = "提示";

// TForm1: the window model, made of its parts. Each part's controls are a panel it derives from; the
// model owns the conversion component and the player and wires the parts' commands to its handlers.
class TMainWindowModel : public TJobListPanel,
                         public TOutputFolderPanel,
                         public TPresetsPanel,
                         public TPreviewPanel,
                         public TRunPanel {
 public:
  // AIni is shared with the options dialog, which is created before this window but loads after it.
  TMainWindowModel(base::TIniFile& AIni, TMainWindowPaths APaths, TOptionsModel& AOptions,
                   TPlatform APlatform);
  ~TMainWindowModel();
  TMainWindowModel(const TMainWindowModel&) = delete;
  TMainWindowModel& operator=(const TMainWindowModel&) = delete;

  static constexpr int kClientWidth = 801;
  static constexpr int kClientHeight = 541;
  static constexpr int kSkinCount = 11;
  static constexpr int kBuiltInSkin = 1;  // the skin used when option.ini is missing
  static constexpr int kVideoPanelWidth = 200;
  static constexpr int kVideoPanelHeight = 124;
  static constexpr int kPositionSliderWidth = 200;
  const std::string Caption = kProductName;
  // The caption the window shows: Caption, with the whole run's progress and time left while it runs.
  const std::string& WindowCaption() const { return windowCaption_; }
  TSignal<const std::string&> CaptionChanged;

  // ---- Start and close ----
  // The creation sequence: job table, output folder, file-type filter, skin, choosers, render targets,
  // snapshot save dialog, slider state.
  void Start();  // FormCreate
  // The close sequence: handlers detached, a running conversion stopped and waited for. Always allowed.
  void Close();  // FormClose
  bool Closed() const { return closing_; }
  // The view's video panel (Panel6); null while there is none.
  void SetVideoPanel(player::VideoSink* APanel);
  // The window moved or changed size (WMWindowPosChanged, WMWindowPosChanging).
  void WindowMoved();

  // ---- Settings (option.ini) ----
  // The window's size as the user left it, in [Window] (Width, Height, Maximized); never below the
  // first size, 801 × 541, which is also what a missing or damaged entry gives.
  struct TWindowSize {
    int Width = kClientWidth;
    int Height = kClientHeight;
    bool Maximized = false;
  };
  TWindowSize StoredWindowSize() const;
  void StoreWindowSize(const TWindowSize& ASize);
  void ReadOutputFolderSetting();   // Button17Click
  void WriteOutputFolderSetting();  // Button16Click
  void ReadSkinSetting();           // Button3Click
  void WriteSkinSetting();          // Button4Click
  void ChooseSkin();                // bsSkinButton9Click, N23Click: the skin chooser, then the skin stored
  int SkinIndex() const { return skinIndex_; }
  TSignal<int> SkinChanged;

  // ---- Catalogue ----
  void FillPresetChooser();        // Button2Click
  void CategoryChanged();          // bsSkinOfficeComboBox2Change
  void InitialiseWorkingFields();  // Button6Click, "初始化数据"
  void ApplyPreset();              // Button5Click, "根据combox添加数据"
  void FillParameterChoosers();    // Button18Click
  void ReadParameterChoosers();    // Button13Click, "确认预置选项数据"
  void ResolutionChanged();        // bsSkinComboBox1Change
  void VideoBitrateChanged();      // bsSkinComboBox2Change
  void AudioBitrateChanged();      // bsSkinComboBox3Change
  void AspectChanged();            // bsSkinComboBox4Change
  void FrameRateChanged();         // bsSkinComboBox9Change
  void SampleRateChanged();        // bsSkinComboBox10Change
  void PresetChanged();            // bsSkinOfficeComboBox1Change

  // Puts the choosers back from a job's preset number and option indexes (category, preset, then the six
  // choosers). False, and nothing changes, when it names no preset or its indexes do not decode. A
  // stored position past the end of its chooser's list leaves that chooser as it is.
  bool RestoreRowChoices(int ARow);

  // ---- Job list ----
  void AddFile();            // btnAddClick
  void AddFiles();           // Button8Click
  void AddFolder();          // Button12Click
  void RemoveSelectedJob();  // btnRemoveClick
  void ClearJobs();          // btnClearClick
  // The jobs of the list not (yet) converted: waiting, stopped or failed.
  int UnconvertedJobCount() const;
  // 清空 and 退出 (ACommand) ask first while the list holds unconverted jobs; true: go on.
  bool ConfirmDroppingJobs(const std::string& ACommand);
  void MoveJobUp();            // bsSkinButton3Click
  void MoveJobDown();          // bsSkinButton4Click
  void RenameSelectedJob();    // bsSkinButton21Click, N26Click: opens the rename editor
  void JobListDoubleClick();   // lvFilesDblClick: opens the rename editor, in every state
  void CommitRename();         // edtExit: the editor lost the focus
  void JobSelectionChanged();  // lvFilesSelectItem
  void JobListClick();         // lvFilesClick
  void ResetJobTable();        // every job gone
  // Files and folders dropped on the list or given on the command line: added in the order given, a
  // folder's files (its subfolders too when the add-folder choice says so) in their place, under one
  // progress.
  void AddDroppedPaths(const std::vector<std::string>& APaths);
  // The add-folder dialog's "包含子文件夹" choice, kept in option.ini (off unless chosen).
  bool IncludeSubfolders() const;

  // ---- Batch files ----
  // 文件 → 导出任务列表…: the list as a batch file (app/job_batch.h) for vornel-cli batch run/submit.
  void ExportJobList();
  // 文件 → 导入任务列表…: a batch file's jobs added as rows, each with its own preset and choices, as if
  // added one by one; the records that cannot be used are named in one message.
  void ImportJobList();

  // ---- Journal ----
  // At start, after the settings are read: when the last session left its journal behind (it did not
  // close normally), asks whether to restore its job list, and does.
  void RestoreJobJournal();

  // ---- Output folder ----
  void BrowseOutputFolder();     // bsSkinButton5Click
  void OpenOutputFolder();       // bsSkinButton6Click
  void OutputFolderEditClick();  // Video_OutPut_Folder_EditClick
  // The folder typed or pasted into the box, when the box is left or Enter is pressed: a whole path; a
  // missing folder is created when the user agrees. Anything else puts the box back.
  void CommitOutputFolder();
  // The output path a new job gets: the input's name with the current preset's extension in the output
  // folder, numbered around existing files and the outputs of the jobs in the list unless overwriting.
  std::string NewJobOutputPath(const std::string& AInputFile) const;

  // ---- Run ----
  void StartRun();           // btnStartClick
  void StopRun();            // btnStopClick
  void PauseRun();           // btnPauseClick
  void ResumeRun();          // btnResumeClick
  void PauseButtonClick();   // bsSkinButton11Click: pause, then the resume button takes its place
  void ResumeButtonClick();  // bsSkinButton12Click: resume, then the pause button takes its place
  // A job's progress and end as the run reports them; a row's index is its job's id.
  void JobProgress(int ARow, const engine::TProgressInfo& AInfo);
  void JobEnd(const run::TJobEnd& AEnd);
  // The job list's row menu: stops the selected job of the run; the others go on (run_stop_job.cpp).
  void StopSelectedJob();
  // The row menu's 重新转换: the selected rows, finished ones too, convert again with the rows not yet
  // converted.
  void RetrySelectedJobs();
  // The window is about to close: during a run the user is asked first (继续转换 / 停止并退出) unless
  // AAsk is off (a stop signal). True when it may close; the rows and caption then show that the run
  // is stopping.
  bool ConfirmClose(bool AAsk = true);
  // A library line into the log, named with its job during a run.
  void FFLoggerLog(uint32_t AThreadID, int ALevel, const std::string& AText);
  TRunState RunState() const { return runState_; }

  // ---- Preview ----
  void OpenPreview();                                // Button31Click, "打开播放视频"
  void PlayPreview();                                // bsSkinButton13Click
  void PausePreview();                               // bsSkinButton14Click
  void RestartPreview();                             // bsSkinButton15Click
  void MutePreview();                                // bsSkinButton16Click
  void UnmutePreview();                              // bsSkinButton20Click
  void SaveSnapshot();                               // bsSkinButton22Click
  void SyncSnapshotTypeMark();                       // bsSkinButton23Click
  void SetSnapshotType(player::TPictureType AType);  // BMP1Click, JPG1Click, GIF1Click, PNG1Click
  void OpenSnapshotFolder();                         // MenuItem1Click
  void ChooseSnapshotFolder();                       // MenuItem2Click
  void PositionSliderPressed();                      // bsSkinSlider1MouseDown
  void PositionSliderReleased();                     // bsSkinSlider1MouseUp
  void VolumeChanged();                              // TrackBar2Change
  void CapturePicture();                             // btnCaptureClick
  void PlayerFileOpen(int64_t ADuration, int AFrameWidth, int AFrameHeight, int& AScreenWidth,
                      int& AScreenHeight);
  void PlayerPosition(int64_t APTS);
  void PlayerState(player::TPlayState AState);
  // The snapshot folder (created when missing) and type, as a snapshot uses them.
  std::string SnapshotFolder();
  player::TPictureType SnapshotType();

  engine::TMediaConverter& Converter() { return *converter_; }
  player::TCustomPlayer& Player() { return *player_; }

  // ---- State ----
  TJobDraft Draft;                    // the working fields (Video_*): the job being set up
  std::vector<std::string> LogLines;  // mmoLog: the log, shown in the log window (帮助 → 查看日志)
  TSignal<const std::string&> LogAppended;
  TSignal<> LogWindowRequested;  // the log window is to be shown (or raised)
  bool StayOnTop = false;        // the window stays above others while the preview plays
  TSignal<bool> StayOnTopChanged;
  TSignal<> VideoPanelRepaint;  // the video panel must repaint now (the player stopped)
  TSignal<> CloseRequested;     // the exit command: the view closes the window
  // The status bar's line: the run going on, stopping, or how the last run ended.
  std::string StatusText;
  TSignal<const std::string&> StatusChanged;
  TSignal<const std::string&> SnapshotSaved;  // a snapshot was written to this file

  // ---- Controls ----
  // The parts' controls are in their panels (job_list.h, output_folder.h, presets.h, preview.h, run.h);
  // these are the window's own menus and toolbar buttons.
  TFocusScope Focus;
  TMenuItem exitItem{"exitItem", "退出"};                 // N4
  TButton optionsButton{"optionsButton", "选项"};         // bsSkinButton19
  TMenuItem optionsItem{"optionsItem", "转换设置"};       // N24
  TButton skinButton{"skinButton", "皮肤"};               // bsSkinButton9
  TMenuItem skinItem{"skinItem", "软件皮肤"};             // N23
  TMenuItem helpItem{"helpItem", "帮助系统"};             // N15
  TMenuItem webSiteItem{"webSiteItem", "官方网站"};       // N19
  TButton webSiteLink{"webSiteLink", "Vornel 使用帮助"};  // the output panel's link label
  TMenuItem aboutItem{"aboutItem", "关于软件"};           // N5
  TMenuItem logItem{"logItem", "查看日志"};               // the log, for reading why a job failed

  // SavePictureDialog1's settings.
  const std::string CaptureFilter = "Bitmaps (*.bmp)|*.bmp|JPEG Image File |*.jpg;*.jpeg";
  const std::string CaptureDefaultExt = "bmp";

  // Command groups.
  TCommandGroup AddGroup{&addButton,       &addFileItem,      &addFilesItem,      &addFolderItem,
                         &addFileDropItem, &addFilesDropItem, &addFolderDropItem, &importJobsItem};
  TCommandGroup RemoveGroup{&removeButton, &removeItem};
  TCommandGroup RenameGroup{&renameButton, &renameItem};
  TCommandGroup ClearGroup{&clearButton, &clearItem};
  TCommandGroup StartGroup{&startButton, &startItem};
  TCommandGroup StopGroup{&stopButton, &stopItem};
  TCommandGroup PauseGroup{&pauseButton, &pauseItem};
  TCommandGroup ResumeGroup{&resumeButton, &resumeItem};
  TCommandGroup SettingsGroup{&resolutionChooser, &videoBitrateChooser, &audioBitrateChooser, &aspectChooser,
                              &frameRateChooser,  &sampleRateChooser,   &categoryChooser,     &presetChooser,
                              &browseButton,      &outputFolderEdit};

  TOptionsModel& Options;

 private:
  void SetUpControls();
  void ConnectNotifications();
  void WireCommands();
  void WireMenuCommands();
  void WirePresetCommands();
  void WirePreviewCommands();
  void ChooserChanged(catalogue::TChooser AChooser);
  // The rows a change of the choosers applies to: every selected row, or while a row's own choices are
  // put back, that row alone.
  std::vector<int> ChoiceRows() const;
  // ApplyPreset's fields (the preset's, with the six parameters as the choosers show them) and output
  // name without touching any row: a file being added sets up its own job and leaves the selected ones as
  // they were chosen. False for no preset.
  bool SetUpPresetFields();
  void RemoveJobRow(int ARow);
  // A job's settings or name changed: shown again, and an ended job waits for the next run.
  void JobChanged(int ARow);
  void FillCategories();
  void UseOutputFolder(const std::string& AFolder);
  void UseDefaultOutputFolder();
  void SelectSkin(int AIndex);
  void SetSettingsEnabled(bool AEnabled);
  void SetJobCommandsEnabled(bool AEnabled);
  void Log(const std::string& ALine);
  void LogGroup(const std::string& ALine);
  // Adding.
  bool LibrariesReady();
  enum class TAddResult { arAdded, arSkipped, arStopped };
  TAddResult AddOneFile(const std::string& AFileName);
  enum class TAddOutcome { aoCompleted, aoCancelled, aoStopped };
  // Works through the files in their order, reporting progress before each.
  TAddOutcome AddFileList(const std::vector<std::string>& AFiles);
  // Notes a file that was not added and why; the add's end names them all in one message.
  void NoteSkippedFile(const std::string& AFileName, const std::string& AReason);
  // Shows the files skipped since the last report (nothing when none was), after AHeading if any.
  void ReportSkippedFiles(const std::string& AHeading = {});
  void MoveJob(int AStep);
  void OpenRenameEditor();
  void SelectLastRow();
  bool ListFull();
  // Running.
  bool BuildRunTasks(const std::vector<int>& ARows);
  // The rows 开始 converts: those not finished, and the selected finished ones when the user says so.
  std::vector<int> RowsToRun();
  void StartRows(const std::vector<int>& ARows);
  // The output folder exists, or is made (asked first outside the home); else the rows fail, saying why.
  bool ReadyOutputFolder(const std::vector<int>& ARows);
  // Frees the component's tasks of an ended run, so the list can add and remove again.
  void ReleaseEndedRun();
  // Sets one of the shown flags of every converting row.
  void MarkConverting(bool TJob::*AFlag, bool AOn);
  void ShowStopping();
  void SetStatusText(const std::string& AText);
  std::string RunSummary() const;
  struct TRunCounts {
    int Finished = 0, Failed = 0, Stopped = 0;
  };
  TRunCounts runCounts_;
  bool ResolveRunClashes();
  void EndOfRun();
  void AfterRunAction();
  void HandlePlayerError();
  bool OpenPlayer();
  std::vector<std::string> HeldOutputPaths(int AExceptRow) const;
  // An input opened as a new job's: probed, a check task added and its information logged.
  struct TNewInput {
    int Task = -1;
    int64_t FileSize = 0;
    int64_t Duration = 0;  // µs, 0 or less: unknown
    engine::TInputOptions Input;
  };
  TAddResult OpenNewInput(const std::string& AFileName, TNewInput& AInput);
  // The job a new input starts: the input and what probing it found.
  static TJob NewInputJob(const std::string& AFileName, const TNewInput& AInput);
  std::vector<std::string> FolderFiles(const std::string& AFolder) const;
  // Journal (form1_journal.cpp): rewritten after each change of the list, once per user action.
  void JournalJobs();
  void JournalRunStart(const std::vector<int>& ARows);
  void JournalTaskEnd(int ARow, TJobState AEnd);
  // False with the reason in AReason for damaged settings, with none for an input gone or unreadable.
  bool RestoreJournalJob(const TJob& AJob, std::string& AReason);
  // Holds the journal writes back until the outermost hold ends, then writes once.
  class TJournalHold {
   public:
    explicit TJournalHold(TMainWindowModel& AForm) : form_(AForm) { ++form_.journalHolds_; }
    ~TJournalHold() {
      if (--form_.journalHolds_ == 0) form_.JournalJobs();
    }
    TJournalHold(const TJournalHold&) = delete;
    TJournalHold& operator=(const TJournalHold&) = delete;

   private:
    TMainWindowModel& form_;
  };
  // The run's reports reach the handlers above (run.cpp).
  void BindRun();
  // The whole run's estimate in the caption while it runs (run_caption.cpp).
  void ShowEstimate();
  void SetWindowCaption(const std::string& ACaption);
  // The row menu's stop (run_stop_job.cpp).
  void UpdateStopJobItem();
  // The row whose conversion a log line's thread belongs to; -1 for none (run.cpp).
  int LogRowOfThread(uint32_t AThreadID) const;

  base::TIniFile& ini_;
  TMainWindowPaths paths_;
  TPlatform platform_;
  int skinIndex_ = kBuiltInSkin;
  TRunState runState_ = TRunState::rsIdle;
  bool closing_ = false;
  bool syncingTypeMark_ = false;  // the type marks are set from option.ini, not picked
  player::VideoSink* videoPanel_ = nullptr;
  // The journal belongs to one window at a time: a second Vornel neither restores nor writes it.
  std::unique_ptr<base::TFileLock> journalLock_;
  bool JournalOwned() const;
  std::vector<std::string> skippedFiles_;  // "file：reason" of the files the current add passed over
  // Files a folder listing found whose names are no media type (notes, pictures): passed over in silence.
  std::set<std::string> quietSkips_;
  // The folder's files for an add, noting the ones to pass over in silence.
  std::vector<std::string> FolderFilesToAdd(const std::string& AFolder);
  bool restoringChoices_ = false;  // the choosers are being set from the selected row's own choices
  bool importingChoices_ = false;  // the choosers are being set for an imported job: no row follows them
  // Sets the category, preset and six choosers (a position outside its list leaves that chooser).
  void SetChoosers(const catalogue::TStoredPreset& APreset, const catalogue::TOptionPositions& APositions);
  bool journalAdopted_ = false;  // the last session's journal has been read: this list replaces it
  int journalHolds_ = 0;
  std::string journalText_;  // what the journal holds now, so an unchanged list is not written again
  std::string windowCaption_ = kProductName;
  std::unique_ptr<engine::TMediaConverter> converter_;
  // The run over converter_'s tasks, one task per row; it has the converter's progress and terminate
  // events.
  // A job whose output cannot be set up keeps its task and fails in the run, naming the reason.
  run::TRunController run_;
  std::unique_ptr<player::TCustomPlayer> player_;
};

}  // namespace app
