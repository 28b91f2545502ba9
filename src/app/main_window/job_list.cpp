// The main window's job list: adding one file, several files or a folder, removing, clearing, moving,
// renaming a job's output in place, and what selecting a job does.
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "app/file_types.h"
#include "app/job_list_columns.h"
#include "app/job_records.h"
#include "app/job_row.h"
#include "app/main_window/main_window.h"
#include "app/output_naming.h"
#include "app/preset_settings.h"
#include "app/reasons.h"
#include "base/paths.h"
#include "base/text.h"
#include "engine/converter/media_converter.h"
#include "media/av_probe.h"
#include "player/component/media_player.h"

namespace app {

namespace {

constexpr const char* kOpenTitle = "打开文件";
constexpr const char* kAddFolderSection = "AddFolder";
constexpr const char* kSubfoldersKey = "IncludeSubfolders";
constexpr const char* kNothingUsable = "在该目录没有发现可以用的视频或音频文件！";
constexpr const char* kSkippedHeading = "下列文件无法添加：";

// The path from the root: a relative one joined to the current folder, "." and ".." resolved by name.
std::string AbsolutePath(const std::string& APath) {
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(APath, error);
  return APath.empty() || error ? APath : absolute.lexically_normal().string();
}

// Only regular files are probed: opening a pipe or a device would wait for a writer and freeze the window.
bool IsRegularFile(const std::string& APath, std::string& AReason) {
  struct stat info {};
  if (::stat(APath.c_str(), &info) != 0) {
    AReason = std::strerror(errno);
    return false;
  }
  if (!S_ISREG(info.st_mode)) {
    AReason = "Not a regular file";
    return false;
  }
  return true;
}

}  // namespace

void TMainWindowModel::ResetJobTable() { Jobs.clear(); }

int TJobListPanel::AppendJob(TJob AJob) {
  Jobs.push_back(std::move(AJob));
  const int row = jobList.Add();
  ShowJob(jobList, row, Jobs.back());
  return row;
}

void TJobListPanel::RefreshJobRow(int ARow) {
  if (ARow >= 0 && ARow < static_cast<int>(Jobs.size()))
    ShowJob(jobList, ARow, Jobs[static_cast<size_t>(ARow)]);
}

std::vector<std::string> TMainWindowModel::HeldOutputPaths(int AExceptRow) const {
  std::vector<std::string> held;
  for (int row = 0; row < jobList.Count(); ++row)
    if (row != AExceptRow) held.push_back(OutputFolder + "/" + Jobs[static_cast<size_t>(row)].OutputName);
  return held;
}

std::string TMainWindowModel::NewJobOutputPath(const std::string& AInputFile) const {
  // The jobs in the list hold their names although their files are written only by the run.
  return JobOutputPath(outputFolderEdit.Text(), AInputFile, CurrentPresetKey(), Options.OverwriteFile(),
                       HeldOutputPaths(-1));
}

bool TMainWindowModel::LibrariesReady() {
  if (converter_->AVLibLoaded()) return true;
  if (converter_->LoadAVLib(paths_.LibraryFolder)) return true;
  Log(converter_->LastErrMsg());
  platform_.Dialogs.Warning(kPromptCaption, "无法加载媒体库：\n" + converter_->LastErrMsg());
  return false;
}

bool TMainWindowModel::ListFull() {
  if (jobList.Count() < kJobCapacity) return false;
  platform_.Dialogs.Information(kPromptCaption, "任务列表已满，最多只能添加 " + std::to_string(kJobCapacity) +
                                                    " 个任务。请先转换或删除一些任务。");
  return true;
}

TMainWindowModel::TAddResult TMainWindowModel::OpenNewInput(const std::string& AFileName, TNewInput& AInput) {
  ReleaseEndedRun();  // the component takes new tasks again
  media::TAVProbe& probe = converter_->AVProbe();
  std::string reason;
  if (!IsRegularFile(AFileName, reason) || !probe.LoadFile(AFileName)) {
    if (reason.empty()) reason = probe.LastErrMsg();
    LogGroup("***File load error: " + reason);
    NoteSkippedFile(AFileName, reason);
    return TAddResult::arSkipped;
  }
  AInput.FileSize = probe.FileSize();
  AInput.Duration = probe.FileStreamInfo().Duration;
  probe.CloseFile();

  engine::ResetInputOptions(AInput.Input);
  AInput.Task = converter_->AddTask(AFileName, &AInput.Input);
  if (AInput.Task < 0) {
    LogGroup("***File open error: " + converter_->LastErrMsg());
    NoteSkippedFile(AFileName, converter_->LastErrMsg());
    return TAddResult::arStopped;
  }
  Log("");
  if (media::TAVProbe* taskProbe = converter_->AVProbes(AInput.Task, 0))
    for (const std::string& line : base::Split(taskProbe->FileInfoText(), '\n'))
      if (!line.empty()) Log(line);
  return TAddResult::arAdded;
}

TJob TMainWindowModel::NewInputJob(const std::string& AFileName, const TNewInput& AInput) {
  TJob job = EmptyJob();
  job.InputFile = AbsolutePath(AFileName);
  job.Duration = AInput.Duration;
  job.FileSize = AInput.FileSize;
  job.Task = AInput.Task;
  job.InputRecord = AInput.Input;
  return job;
}

TMainWindowModel::TAddResult TMainWindowModel::AddOneFile(const std::string& AFileName) {
  TNewInput opened;
  if (const TAddResult result = OpenNewInput(AFileName, opened); result != TAddResult::arAdded) return result;
  const int task = opened.Task;
  Draft.InputFile = AFileName;
  PreviewFile = AFileName;

  SetUpPresetFields();
  engine::TOutputOptions output;
  FillOutputOptions(Draft, Draft.OutputFile, output);
  ApplyPresetSettings(CurrentPresetKey(), Options.HardwareEncoding(), output);
  // The check task proves the output could be written without touching what is on disk.
  if (!converter_->ProveOutputFile(task, Draft.OutputFile, &output)) {
    const std::string reason = converter_->LastErrMsg();
    converter_->RemoveTask(task);
    LogGroup("***Cannot do convert, error: " + reason);
    NoteSkippedFile(AFileName, reason);
    return TAddResult::arStopped;
  }

  pictureOverlay.SetVisible(false);
  TJob job = NewInputJob(AFileName, opened);
  job.OutputName = base::ExtractFileName(Draft.OutputFile);
  job.PresetNumber = catalogue::StoredPresetNumber(categoryChooser.ItemIndex(), presetChooser.ItemIndex());
  job.OptionIndexes = catalogue::FormatOptionIndexString(ChooserPositions());
  job.Settings = NewJobSettings(output, Draft);
  job.OutputRecord = output;
  AppendJob(std::move(job));
  SetJobCommandsEnabled(true);
  JournalJobs();
  LogGroup("***Can do convert.");
  startButton.SetFocus();
  return TAddResult::arAdded;
}

TMainWindowModel::TAddOutcome TMainWindowModel::AddFileList(const std::vector<std::string>& AFiles) {
  const TJournalHold hold(*this);  // one write for the whole add
  const int total = static_cast<int>(AFiles.size());
  TAddProgress& progress = platform_.AddProgress;
  progress.Begin(total);
  TAddOutcome outcome = TAddOutcome::aoCompleted;
  for (int done = 0; done < total; ++done) {
    const std::string& file = AFiles[static_cast<size_t>(done)];
    if (!progress.Step(done, total, file)) {
      outcome = TAddOutcome::aoCancelled;
      break;
    }
    if (!base::FileExists(file)) {
      NoteSkippedFile(file, "文件不存在");
      outcome = TAddOutcome::aoStopped;
      break;
    }
    if (ListFull()) {
      outcome = TAddOutcome::aoStopped;
      break;
    }
    if (AddOneFile(file) == TAddResult::arStopped) {
      outcome = TAddOutcome::aoStopped;
      break;
    }
  }
  progress.End();
  return outcome;
}

void TMainWindowModel::SelectLastRow() {
  if (jobList.Count() == 0) return;
  jobList.SetSelected(jobList.Count() - 1);
  jobList.SetFocus();
}

void TMainWindowModel::AddFile() {
  InitialiseWorkingFields();
  if (!LibrariesReady()) return;
  const std::optional<std::string> file = platform_.Dialogs.OpenFile(kOpenTitle, FileTypeFilterText());
  if (!file || !base::FileExists(*file) || ListFull()) return;
  if (AddOneFile(*file) == TAddResult::arAdded) SelectLastRow();
  ReportSkippedFiles();
}

void TMainWindowModel::AddFiles() {
  InitialiseWorkingFields();
  if (!LibrariesReady()) return;
  std::vector<std::string> files = platform_.Dialogs.OpenFiles(kOpenTitle, FileTypeFilterText());
  if (files.empty() || !base::FileExists(files.front())) return;
  // The dialog hands the files over in the order they were picked; they join the list in the order the
  // dialog shows them, by name as a person reads numbers, as a folder's files do.
  std::stable_sort(files.begin(), files.end(), [](const std::string& A, const std::string& B) {
    return base::NaturalLess(base::ExtractFileName(A), base::ExtractFileName(B));
  });
  if (AddFileList(files) != TAddOutcome::aoStopped) SelectLastRow();
  ReportSkippedFiles();
}

void TMainWindowModel::AddFolder() {
  const int rowsBefore = jobList.Count();
  InitialiseWorkingFields();
  if (!LibrariesReady()) return;
  bool subfolders = IncludeSubfolders();
  const std::optional<std::string> folder = platform_.Dialogs.ChooseSourceFolder("选择目录", subfolders);
  if (!folder || folder->empty() || !base::DirectoryExists(*folder)) return;
  if (subfolders != IncludeSubfolders())
    ini_.WriteString(kAddFolderSection, kSubfoldersKey, subfolders ? "1" : "0");
  const TAddOutcome outcome = AddFileList(FolderFilesToAdd(*folder));
  if (outcome != TAddOutcome::aoStopped) SelectLastRow();
  ReportSkippedFiles(outcome == TAddOutcome::aoCompleted && jobList.Count() <= rowsBefore ? kNothingUsable
                                                                                          : "");
}

bool TMainWindowModel::IncludeSubfolders() const {
  return ini_.ReadString(kAddFolderSection, kSubfoldersKey, "0") == "1";
}

std::vector<std::string> TMainWindowModel::FolderFiles(const std::string& AFolder) const {
  return IncludeSubfolders() ? GetFilenamesRecursive(AFolder, "*.*") : GetFilenames(AFolder, "*.*");
}

void TMainWindowModel::AddDroppedPaths(const std::vector<std::string>& APaths) {
  if (!addFilesItem.Enabled()) return;  // adding waits for the run to end
  std::vector<std::string> files;
  bool folderDropped = false;
  for (const std::string& given : APaths) {
    // A path given relative to the folder the program started in names the same file from any other:
    // the list, its journal and an exported list keep it whole.
    const std::string path = AbsolutePath(given);
    if (base::DirectoryExists(path)) {
      folderDropped = true;
      const std::vector<std::string> inFolder = FolderFilesToAdd(path);
      files.insert(files.end(), inFolder.begin(), inFolder.end());
    } else if (base::FileExists(path)) {
      files.push_back(path);
    } else {
      NoteSkippedFile(path, "文件不存在");
    }
  }
  const int rowsBefore = jobList.Count();
  if (files.empty() && !folderDropped) {
    ReportSkippedFiles();
    return;
  }
  InitialiseWorkingFields();
  if (!LibrariesReady()) {
    ReportSkippedFiles();
    return;
  }
  const TAddOutcome outcome = files.empty() ? TAddOutcome::aoCompleted : AddFileList(files);
  if (outcome != TAddOutcome::aoStopped) SelectLastRow();
  const bool nothingUsable =
      folderDropped && outcome == TAddOutcome::aoCompleted && jobList.Count() <= rowsBefore;
  ReportSkippedFiles(nothingUsable ? kNothingUsable : "");
}

std::vector<std::string> TMainWindowModel::FolderFilesToAdd(const std::string& AFolder) {
  std::vector<std::string> files = FolderFiles(AFolder);
  for (const std::string& file : files)
    if (!IsMediaFileName(file)) quietSkips_.insert(file);
  return files;
}

void TMainWindowModel::NoteSkippedFile(const std::string& AFileName, const std::string& AReason) {
  if (quietSkips_.contains(AFileName)) return;
  // The probe's messages name the file first; the line names it already.
  const std::string named = AFileName + ": ";
  const std::string reason = AReason.starts_with(named) ? AReason.substr(named.size()) : AReason;
  const std::string name = PrintableText(AFileName);
  skippedFiles_.push_back(name + "：" + ChineseReason(reason));
  // The box speaks Chinese; the log keeps the libraries' own words for a report.
  if (!HasChinese(reason)) Log("***Not added: " + name + ": " + PrintableText(reason));
}

void TMainWindowModel::ReportSkippedFiles(const std::string& AHeading) {
  std::string text = AHeading;
  if (!skippedFiles_.empty()) {
    if (!text.empty()) text += "\n\n";
    text += std::string(kSkippedHeading) + "\n" + BoxList(skippedFiles_);
    // A list longer than the box shows goes to the log whole.
    if (skippedFiles_.size() > kBoxListLines) {
      Log(kSkippedHeading);
      for (const std::string& line : skippedFiles_) Log(line);
    }
  }
  skippedFiles_.clear();
  quietSkips_.clear();
  if (!text.empty()) platform_.Dialogs.Information(kPromptCaption, text);
}

void TMainWindowModel::RemoveJobRow(int ARow) {
  ReleaseEndedRun();  // an ended run's tasks are not the rows' own
  if (renameRow == ARow) renameEdit.SetVisible(false), renameRow = -1;
  const int task = Jobs[static_cast<size_t>(ARow)].Task;
  if (task >= 0 && task < converter_->TasksCount()) converter_->RemoveTask(task);
  Jobs.erase(Jobs.begin() + ARow);
  jobList.Delete(ARow);
  // The later check tasks moved up one place.
  for (TJob& job : Jobs)
    if (job.Task > task) --job.Task;
}

void TMainWindowModel::RemoveSelectedJob() {
  const std::vector<int> rows = jobList.SelectedRows();
  if (rows.empty()) {
    platform_.Dialogs.Information(kPromptCaption, "请先选择您需要删除的项目！");
    return;
  }
  // From the last to the first, so the rows still to go keep their numbers.
  for (auto row = rows.rbegin(); row != rows.rend(); ++row) RemoveJobRow(*row);
  const bool rowsRemain = jobList.Count() > 0;
  SetJobCommandsEnabled(rowsRemain);
  jobList.SetFocus();
  if (rowsRemain) {
    jobList.SetSelected(0);
    jobList.SetFocus();
  } else {
    pictureOverlay.SetVisible(true);
    player_->Stop(true);
    positionSlider.SetPosition(0);
  }
  JournalJobs();
}

int TMainWindowModel::UnconvertedJobCount() const {
  return static_cast<int>(std::count_if(
      Jobs.begin(), Jobs.end(), [](const TJob& AJob) { return AJob.State != TJobState::jsFinished; }));
}

bool TMainWindowModel::ConfirmDroppingJobs(const std::string& ACommand) {
  // During a run the list stays (clearing) or the close asks its own question (exiting).
  if (converter_->Working() && !converter_->Terminated()) return true;
  const int unconverted = UnconvertedJobCount();
  if (unconverted == 0) return true;
  return platform_.Dialogs.Question(kPromptCaption, "任务列表中还有 " + std::to_string(unconverted) +
                                                        " 个任务没有转换。\n确定要" + ACommand + "吗？");
}

void TMainWindowModel::ClearJobs() {
  if (converter_->Working() && !converter_->Terminated()) return;  // the list stays while a run goes on
  renameEdit.SetVisible(false);
  renameRow = -1;
  converter_->ClearTasks();
  jobList.Clear();
  AddGroup.SetEnabled(true);
  SetJobCommandsEnabled(false);
  ResetJobTable();
  pictureOverlay.SetVisible(true);
  player_->Stop(true);
  positionSlider.SetPosition(0);
  runState_ = TRunState::rsIdle;
  JournalJobs();
}

void TMainWindowModel::JobChanged(int ARow) {
  TJob& job = Jobs[static_cast<size_t>(ARow)];
  // What a run made of the job is not what it asks for now: it waits for the next run.
  if (job.State != TJobState::jsWaiting && job.State != TJobState::jsConverting) {
    job.State = TJobState::jsWaiting;
    job.Progress = {};
    job.Reason.clear();
    job.UnfinishedName.clear();
  }
  RefreshJobRow(ARow);
}

void TMainWindowModel::MoveJob(int AStep) {
  const int row = jobList.Selected();
  const int neighbour = row + AStep;
  if (row < 0 || neighbour < 0 || neighbour >= jobList.Count()) return;
  std::swap(Jobs[static_cast<size_t>(row)], Jobs[static_cast<size_t>(neighbour)]);
  jobList.Exchange(row, neighbour);
  jobList.SetSelected(neighbour);
  jobList.SetFocus();
  JournalJobs();
}

void TMainWindowModel::MoveJobUp() { MoveJob(-1); }
void TMainWindowModel::MoveJobDown() { MoveJob(+1); }

void TMainWindowModel::OpenRenameEditor() {
  renameRow = jobList.Selected();
  renameEdit.SetText(base::ChangeFileExt(Jobs[static_cast<size_t>(renameRow)].OutputName, ""));
  renameEdit.SetVisible(true);
  renameEdit.SetFocus();
}

void TMainWindowModel::RenameSelectedJob() {
  if (jobList.Selected() < 0) {
    platform_.Dialogs.Information(kPromptCaption, "请先选中您需要重命名的项目！");
    return;
  }
  OpenRenameEditor();
}

void TMainWindowModel::JobListDoubleClick() {
  if (jobList.Selected() >= 0) OpenRenameEditor();
}

void TMainWindowModel::CommitRename() {
  const std::string& name = renameEdit.Text();
  if (name.empty()) return;  // the editor stays open
  // A name is a file name in the output folder, never a way into another folder.
  if (name.find('/') != std::string::npos || name == "." || name == "..") {
    platform_.Dialogs.Information(kPromptCaption, "文件名不能包含字符“/”。");
    return;
  }
  renameEdit.SetVisible(false);
  renameRow = -1;
  const int row = jobList.Selected();
  if (row < 0) return;
  const std::string ext = catalogue::TitleExtension(presetChooser.Text());
  TJob& job = Jobs[static_cast<size_t>(row)];
  job.OutputName = name + ext;
  job.OutputRecord.FileName = outputFolderEdit.Text() + "/" + name + ext;
  JobChanged(row);
  JournalJobs();
}

void TMainWindowModel::JobSelectionChanged() {
  const int row = jobList.Selected();
  if (row < 0) return;
  // Putting the choosers back passes through the preset's defaults: only the end result is journalled.
  const TJournalHold hold(*this);
  // A row that does not decode restores nothing and previews nothing.
  if (!RestoreRowChoices(row)) return;
  positionSlider.SetPosition(0);
  PreviewFile = Jobs[static_cast<size_t>(row)].InputFile;
  OpenPreview();
}

void TMainWindowModel::JobListClick() {
  if (jobList.Selected() < 0) player_->Stop(true);
}

}  // namespace app
