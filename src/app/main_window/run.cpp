// The main window's run control: start, pause, resume, stop, the progress and terminate notifications,
// the after-run action and the log lines.

#include "app/job_records.h"
#include "app/job_row.h"
#include "app/log_line.h"
#include "app/main_window/main_window.h"
#include "app/preset_settings.h"
#include "app/run/output_clashes.h"
#include "app/settings/after_run.h"
#include "base/paths.h"
#include "base/text.h"
#include "engine/converter/media_converter.h"

namespace app {

namespace {

std::string RowList(const std::vector<int>& ARows) {
  std::string text;
  for (const int row : ARows)
    text += (text.empty() ? "" : "、") + std::string("第 ") + std::to_string(row + 1) + " 行";
  return text;
}

// A job's duration for the run's estimate as the list shows it, in whole seconds ("HH:MM:SS"), in µs;
// 0 for "N/A" or anything else.
int64_t ShownDuration(const TJob& AJob) { return DurationOfText(DurationText(AJob.Duration)); }

}  // namespace

bool TMainWindowModel::ResolveRunClashes() {
  // No row may write another row's output, one of the run's inputs, or the part file of either.
  std::vector<std::string> inputs;
  std::vector<std::string> outputs;
  for (const TJob& job : Jobs) {
    inputs.push_back(job.InputFile);
    outputs.push_back(OutputFolder + "/" + job.OutputName);
  }
  const run::TClashes clashes = run::ResolveOutputClashes(inputs, outputs, Options.OverwriteFile());
  for (const size_t i : clashes.Renamed) {
    TJob& job = Jobs[i];
    job.OutputName = base::ExtractFileName(outputs[i]);
    job.OutputRecord.FileName = OutputFolder + "/" + job.OutputName;
    RefreshJobRow(static_cast<int>(i));
  }
  if (clashes.Clashing.empty()) return true;
  const std::vector<int> clashing(clashes.Clashing.begin(), clashes.Clashing.end());
  platform_.Dialogs.Information(kPromptCaption, RowList(clashing) +
                                                    "的输出文件与前面任务的输出文件或某个输入文件相同，"
                                                    "转换会覆盖它。请重命名这些任务的输出文件后再开始转换。");
  return false;
}

bool TMainWindowModel::BuildRunTasks() {
  run_.Clear();
  for (int row = 0; row < jobList.Count(); ++row) {
    TJob& job = Jobs[static_cast<size_t>(row)];
    job.Warning.clear();  // the run tells anew
    engine::TInputOptions& input = job.InputRecord;
    engine::TOutputOptions& output = job.OutputRecord;
    input.FileName = job.InputFile;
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
    output.FileName = OutputFolder + "/" + job.OutputName;
    // A run converts every row again over the row's own earlier output; any other file found under the
    // name (another program's) is replaced only with the overwrite choice.
    output.Overwrite =
        Options.OverwriteFile() || job.State == TJobState::jsFinished || job.State == TJobState::jsStopped;
    // A job whose output cannot be set up still runs and fails at once; its error box then says why.
    const run::TRunController::TAdded added =
        run_.Add({.Id = row, .Input = input, .Output = output, .Duration = ShownDuration(job)});
    if (added == run::TRunController::TAdded::adInputFailed) {
      platform_.Dialogs.Warning(kProductName, "无法开始转换，第 " + std::to_string(row + 1) +
                                                  " 个任务的输入文件不能打开：\n" + run_.LastError());
      return false;
    }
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
  UpdateStopJobItem();
  run_.Start(Options.ThreadCount());
}

void TMainWindowModel::PauseRun() {
  PauseGroup.SetEnabled(false);
  ResumeGroup.SetEnabled(true);
  run_.Pause();
  if (runState_ == TRunState::rsRunning) runState_ = TRunState::rsPaused;
  if (run_.Running()) ShowEstimate();
}

void TMainWindowModel::ResumeRun() {
  PauseGroup.SetEnabled(true);
  ResumeGroup.SetEnabled(false);
  run_.Resume();
  if (runState_ == TRunState::rsPaused) runState_ = TRunState::rsRunning;
  if (run_.Running()) ShowEstimate();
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
  run_.Stop(true);
}

void TMainWindowModel::BindRun() {
  // The run reports on the UI thread; once the window closes its reports are ignored.
  run_.Events.RunStarting = [this] {
    if (!closing_) ShowEstimate();
  };
  run_.Events.Progress = [this](int AId, const engine::TProgressInfo& AInfo, bool) {
    if (!closing_) JobProgress(AId, AInfo);
  };
  run_.Events.Ended = [this](const run::TJobEnd& AEnd) {
    if (!closing_) JobEnd(AEnd);
  };
  run_.Events.RunEnded = [this] {
    if (closing_) return;
    UpdateStopJobItem();
    EndOfRun();
  };
}

void TMainWindowModel::JobProgress(int ARow, const engine::TProgressInfo& AInfo) {
  if (ARow < 0 || ARow >= jobList.Count()) return;
  TJobProgress& progress = Jobs[static_cast<size_t>(ARow)].Progress;
  progress.Percent = AInfo.TotalDuration > 0
                         ? std::to_string(AInfo.CurrentDuration * 100 / AInfo.TotalDuration) + "%"
                         : "N/A";
  if (AInfo.FPS > 0) progress.FramesPerSecond = std::to_string(AInfo.FPS);
  progress.Position = SecToDate(static_cast<int32_t>(AInfo.CurrentDuration / 1000000));
  progress.OutputSize = MegabyteText(AInfo.CurrentSize);
  RefreshJobRow(ARow);
  if (run_.Running()) ShowEstimate();
}

void TMainWindowModel::JobEnd(const run::TJobEnd& AEnd) {
  const int row = AEnd.Id;
  UpdateStopJobItem();
  if (row >= 0 && row < jobList.Count()) {
    TJob& job = Jobs[static_cast<size_t>(row)];
    if (AEnd.Info.Finished) {
      job.Progress.Percent = "100%";
      RefreshJobRow(row);
    }
    // Saved under the next free name (stopped over an existing file, or the name was taken meanwhile):
    // the row names the file it wrote, its own to convert again.
    if (!AEnd.SavedAs.empty()) {
      job.OutputName = base::ExtractFileName(AEnd.SavedAs);
      job.OutputRecord.FileName = AEnd.SavedAs;
      RefreshJobRow(row);
    }
    JournalTaskEnd(row, AEnd.State);
    if (run_.Running()) ShowEstimate();
  }
  // A failed job's reason: why its output could not be set up, when that is what failed it.
  if (AEnd.State == TJobState::jsFailed) platform_.Dialogs.Warning(kProductName, AEnd.Message);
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
  SetWindowCaption(Caption);
  UpdateStopJobItem();
  AfterRunAction();
}

void TMainWindowModel::AfterRunAction() {
  // Read now: a choice changed during the run (even in a cancelled dialog) applies.
  RunAfterRunAction(Options.AfterRunAction(),
                    {platform_, outputFolderEdit.Text(), paths_.SoundFile, kProductName});
}

int TMainWindowModel::LogRowOfThread(uint32_t AThreadID) const {
  const int task = converter_->TaskOfThread(AThreadID);
  const int row = task >= 0 ? run_.JobOfTask(task) : -1;
  if (row >= 0 && row < static_cast<int>(Jobs.size())) return row;
  // A codec's own threads are not the task's: while one job converts, its lines are that job's.
  int converting = -1;
  for (int i = 0; i < static_cast<int>(Jobs.size()); ++i)
    if (Jobs[static_cast<size_t>(i)].State == TJobState::jsConverting) {
      if (converting >= 0) return -1;
      converting = i;
    }
  return converting;
}

void TMainWindowModel::FFLoggerLog(uint32_t AThreadID, int ALevel, const std::string& AText) {
  const int row = runState_ == TRunState::rsIdle ? -1 : LogRowOfThread(AThreadID);
  TJob* job = row >= 0 ? &Jobs[static_cast<size_t>(row)] : nullptr;
  Log(LibraryLogLine(static_cast<unsigned>(AThreadID), ALevel, AText, job != nullptr ? job->InputFile : ""));
  // A job that could not decode part of its input says so on its row, whatever its end.
  if (job != nullptr && job->Warning.empty() && IsDecodeTroubleLine(ALevel, AText)) {
    job->Warning = "部分音频或视频无法解码，详见日志";
    RefreshJobRow(row);
  }
}

}  // namespace app
