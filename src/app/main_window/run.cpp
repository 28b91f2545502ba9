// The main window's run control: start, pause, resume, stop, the progress and terminate notifications,
// the after-run action and the log lines.
#include <filesystem>
#include <set>

#include "app/job_records.h"
#include "app/job_row.h"
#include "app/main_window/main_window.h"
#include "app/output_naming.h"
#include "app/preset_settings.h"
#include "app/settings/after_run.h"
#include "base/paths.h"
#include "base/text.h"
#include "engine/converter/media_converter.h"
#include "engine/ffmpeg/part_file.h"

namespace app {

namespace {

// The same file however it is written ("a//b", links): compared by its canonical form, as far as the
// path exists.
std::string SameFileKey(const std::string& APath) {
  std::error_code ec;
  const std::filesystem::path canonical = std::filesystem::weakly_canonical(APath, ec);
  return ec ? APath : canonical.string();
}

std::string RowList(const std::vector<int>& ARows) {
  std::string text;
  for (const int row : ARows)
    text += (text.empty() ? "" : "、") + std::string("第 ") + std::to_string(row + 1) + " 行";
  return text;
}

}  // namespace

bool TMainWindowModel::ResolveRunClashes() {
  // Every input of the run, and the outputs of the rows before: a row's output may be none of them.
  std::set<std::string> inputs;
  for (const TJob& job : Jobs) inputs.insert(SameFileKey(job.InputFile));
  std::set<std::string> taken;
  std::vector<int> clashing;
  for (int row = 0; row < jobList.Count(); ++row) {
    TJob& job = Jobs[static_cast<size_t>(row)];
    const std::string output = OutputFolder + "/" + job.OutputName;
    const std::string key = SameFileKey(output);
    // An output is written as its part file first: that name may be none of them either.
    const std::string partKey = key + engine::kPartSuffix;
    if (taken.contains(key) || inputs.contains(key) || taken.contains(partKey) || inputs.contains(partKey)) {
      if (Options.OverwriteFile()) {
        clashing.push_back(row);
        continue;
      }
      // The next free name, around the files on disk, the run's inputs and every other row's output.
      std::vector<std::string> held(inputs.begin(), inputs.end());
      held.insert(held.end(), taken.begin(), taken.end());
      for (const std::string& other : HeldOutputPaths(row)) held.push_back(SameFileKey(other));
      const std::string renamed = UniqueOutputName(key, false, held);
      const std::string name = base::ExtractFileName(renamed);
      job.OutputName = name;
      job.OutputRecord.FileName = OutputFolder + "/" + name;
      RefreshJobRow(row);
      taken.insert({renamed, renamed + engine::kPartSuffix});
    } else {
      taken.insert({key, partKey});
    }
  }
  if (clashing.empty()) return true;
  platform_.Dialogs.Information(kPromptCaption, RowList(clashing) +
                                                    "的输出文件与前面任务的输出文件或某个输入文件相同，"
                                                    "转换会覆盖它。请重命名这些任务的输出文件后再开始转换。");
  return false;
}

bool TMainWindowModel::BuildRunTasks() {
  converter_->ClearTasks();
  outputErrors_.clear();
  for (int row = 0; row < jobList.Count(); ++row) {
    TJob& job = Jobs[static_cast<size_t>(row)];
    engine::TInputOptions& input = job.InputRecord;
    engine::TOutputOptions& output = job.OutputRecord;
    const std::string& inputFile = job.InputFile;
    input.FileName = inputFile;
    // The job's settings alone say what it asks for: what they leave empty is the source's, never a
    // value an earlier preset of the job put into the record.
    engine::ResetOutputOptions(output);
    if (!OutputOptionsFromJob(job, output)) {
      platform_.Dialogs.Warning(kProductName,
                                "第 " + std::to_string(row + 1) + " 个任务的设置已损坏，无法开始转换。");
      return false;
    }
    // The preset's encoder settings follow its number; a job naming none gets none.
    const std::optional<TJobChoices> choices = JobChoices(job);
    ApplyPresetSettings(
        choices ? catalogue::PresetKey(choices->Preset.CategoryIndex, choices->Preset.PresetIndex) : -1,
        Options.HardwareEncoding(), output);
    const int task = converter_->AddTask(inputFile, &input);
    if (task < 0) {
      platform_.Dialogs.Warning(kProductName, "无法开始转换，第 " + std::to_string(row + 1) +
                                                  " 个任务的输入文件不能打开：\n" + converter_->LastErrMsg());
      return false;
    }
    // A task whose output cannot be set up still runs and fails at once; its error box then says why.
    const std::string outputFile = OutputFolder + "/" + job.OutputName;
    output.FileName = outputFile;
    // A run converts every row again over the row's own earlier output; any other file found under the
    // name (another program's) is replaced only with the overwrite choice.
    const TJobState state = job.State;
    output.Overwrite =
        Options.OverwriteFile() || state == TJobState::jsFinished || state == TJobState::jsStopped;
    if (!converter_->SetOutputFile(task, outputFile, &output)) outputErrors_[task] = converter_->LastErrMsg();
  }
  return true;
}

void TMainWindowModel::StartRun() {
  if (jobList.Count() == 0) return;
  converter_->SetThreadPriority(Options.ThreadPriority());
  if (!ResolveRunClashes() || !BuildRunTasks()) return;
  renameEdit.SetVisible(false);
  renameRow = -1;
  AddGroup.SetEnabled(false);
  SetJobCommandsEnabled(false);
  SetSettingsEnabled(false);
  StopGroup.SetEnabled(true);
  PauseGroup.SetEnabled(true);
  ResumeGroup.SetEnabled(false);
  runState_ = TRunState::rsRunning;
  JournalRunStart();
  EstimateRunStart();
  BeginJobStops();
  converter_->Start(Options.ThreadCount());
}

void TMainWindowModel::PauseRun() {
  PauseGroup.SetEnabled(false);
  ResumeGroup.SetEnabled(true);
  converter_->Pause();
  if (runState_ == TRunState::rsRunning) runState_ = TRunState::rsPaused;
  EstimatePause(true);
}

void TMainWindowModel::ResumeRun() {
  PauseGroup.SetEnabled(true);
  ResumeGroup.SetEnabled(false);
  converter_->Resume();
  if (runState_ == TRunState::rsPaused) runState_ = TRunState::rsRunning;
  EstimatePause(false);
}

void TMainWindowModel::PauseButtonClick() {
  PauseRun();
  pauseButton.SetVisible(false);
  resumeButton.SetVisible(true);
}

void TMainWindowModel::ResumeButtonClick() {
  ResumeRun();
  resumeButton.SetVisible(false);
  pauseButton.SetVisible(true);
}

void TMainWindowModel::StopRun() {
  StopGroup.SetEnabled(false);
  startButton.SetEnabled(true);  // only the toolbar button: it starts the same jobs again
  SetSettingsEnabled(true);
  if (runState_ == TRunState::rsRunning || runState_ == TRunState::rsPaused) runState_ = TRunState::rsStopped;
  UpdateStopJobItem();
  converter_->Stop(true);
}

void TMainWindowModel::ConverterProgress(const engine::TProgressInfo& AInfo) {
  const int row = AInfo.TaskIndex;
  if (row < 0 || row >= jobList.Count()) return;
  TJobProgress& progress = Jobs[static_cast<size_t>(row)].Progress;
  progress.Percent = AInfo.TotalDuration > 0
                         ? std::to_string(AInfo.CurrentDuration * 100 / AInfo.TotalDuration) + "%"
                         : "N/A";
  if (AInfo.FPS > 0) progress.FramesPerSecond = std::to_string(AInfo.FPS);
  progress.Position = SecToDate(static_cast<int32_t>(AInfo.CurrentDuration / 1000000));
  progress.OutputSize = MegabyteText(AInfo.CurrentSize);
  RefreshJobRow(row);
  EstimateProgress(AInfo);
}

void TMainWindowModel::ConverterTerminate(const engine::TTerminateInfo& AInfo) {
  JobEnded(AInfo.TaskIndex);
  if (AInfo.TaskIndex < 0) {
    EndOfRun();
  } else {
    if (AInfo.Finished && AInfo.TaskIndex < jobList.Count()) {
      Jobs[static_cast<size_t>(AInfo.TaskIndex)].Progress.Percent = "100%";
      RefreshJobRow(AInfo.TaskIndex);
    }
    // Saved under the next free name (stopped over an existing file, or the name was taken meanwhile):
    // the row names the file it wrote, its own to convert again.
    if (!AInfo.OutputFileName.empty() && AInfo.TaskIndex < jobList.Count()) {
      TJob& job = Jobs[static_cast<size_t>(AInfo.TaskIndex)];
      job.OutputName = base::ExtractFileName(AInfo.OutputFileName);
      job.OutputRecord.FileName = AInfo.OutputFileName;
      RefreshJobRow(AInfo.TaskIndex);
    }
    JournalTaskEnd(AInfo);
    EstimateTaskEnd(AInfo);
  }
  if (!AInfo.Exception) return;
  const auto outputError = outputErrors_.find(AInfo.TaskIndex);
  platform_.Dialogs.Warning(kProductName,
                            outputError != outputErrors_.end() ? outputError->second : AInfo.ExceptionMsg);
}

void TMainWindowModel::EndOfRun() {
  RemoveGroup.SetEnabled(false);
  RenameGroup.SetEnabled(false);
  ClearGroup.SetEnabled(true);
  StopGroup.SetEnabled(false);
  PauseGroup.SetEnabled(false);
  ResumeGroup.SetEnabled(false);
  SetSettingsEnabled(true);
  runState_ = TRunState::rsEnded;
  EstimateRunEnd();
  UpdateStopJobItem();
  AfterRunAction();
}

void TMainWindowModel::AfterRunAction() {
  // Read now: a choice changed during the run (even in a cancelled dialog) applies.
  RunAfterRunAction(Options.AfterRunAction(),
                    {platform_, outputFolderEdit.Text(), paths_.SoundFile, kProductName});
}

void TMainWindowModel::FFLoggerLog(uint32_t AThreadID, int ALevel, const std::string& AText) {
  // Formatted rather than "#" + ...: GCC 12 at -O3 takes that for an overlapping copy (-Wrestrict).
  Log(base::Format("#%u.%d: ", static_cast<unsigned>(AThreadID), ALevel) + AText);
}

}  // namespace app
