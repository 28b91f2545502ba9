// The main window's run control: start, pause, resume, stop, the progress and terminate notifications,
// the rows' states, the end-of-run line, the after-run action and the log lines.
#include <algorithm>

#include "app/job_records.h"
#include "app/job_row.h"
#include "app/log_line.h"
#include "app/main_window/main_window.h"
#include "app/preset_settings.h"
#include "app/reasons.h"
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

bool TMainWindowModel::BuildRunTasks(const std::vector<int>& ARows) {
  run_.Clear();
  // The check tasks went with the component's tasks.
  for (TJob& job : Jobs) job.Task = -1;
  for (const int row : ARows) {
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
    // A finished job converts again over its own earlier output; any other file found under the name
    // (another program's, or a stopped run's unfinished one) is replaced only with the overwrite choice.
    output.Overwrite = Options.OverwriteFile() || job.State == TJobState::jsFinished;
    // A job whose output cannot be set up still runs and fails at once; its row then says why.
    const run::TRunController::TAdded added =
        run_.Add({.Id = row, .Input = input, .Output = output, .Duration = ShownDuration(job)});
    if (added == run::TRunController::TAdded::adInputFailed) {
      platform_.Dialogs.Warning(kProductName, "无法开始转换，第 " + std::to_string(row + 1) +
                                                  " 个任务的输入文件不能打开：\n" +
                                                  ChineseReason(run_.LastError()));
      return false;
    }
  }
  return true;
}

std::vector<int> TMainWindowModel::RowsToRun() {
  // Every row not converted yet; a finished one only when the user picks it and says so.
  std::vector<int> rows;
  std::vector<int> finished;
  const std::vector<int> selected = jobList.SelectedRows();
  for (int row = 0; row < jobList.Count(); ++row) {
    if (Jobs[static_cast<size_t>(row)].State != TJobState::jsFinished)
      rows.push_back(row);
    else if (std::find(selected.begin(), selected.end(), row) != selected.end())
      finished.push_back(row);
  }
  if (!finished.empty() &&
      platform_.Dialogs.Question(kPromptCaption, "选中的任务中有 " + std::to_string(finished.size()) +
                                                     " 个已经转换完成。是否重新转换它们？")) {
    rows.insert(rows.end(), finished.begin(), finished.end());
    std::sort(rows.begin(), rows.end());
  }
  if (rows.empty() && finished.empty())
    platform_.Dialogs.Information(kPromptCaption,
                                  "列表中的任务都已转换完成。要再次转换某个任务，请选中它后点“开始”，"
                                  "或在右键菜单中选“重新转换”。");
  return rows;
}

void TMainWindowModel::StartRun() { StartRows(RowsToRun()); }

void TMainWindowModel::RetrySelectedJobs() {
  if (!retryItem.Enabled()) return;
  std::vector<int> rows = jobList.SelectedRows();
  // With the waiting, failed and stopped rows, as the start button takes them.
  for (int row = 0; row < jobList.Count(); ++row)
    if (Jobs[static_cast<size_t>(row)].State != TJobState::jsFinished) rows.push_back(row);
  std::sort(rows.begin(), rows.end());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  StartRows(rows);
}

void TMainWindowModel::StartRows(const std::vector<int>& ARows) {
  if (ARows.empty() || run_.Running()) return;
  ReleaseEndedRun();
  if (!ReadyOutputFolder(ARows)) return;
  converter_->SetThreadPriority(Options.ThreadPriority());
  if (!ResolveRunClashes() || !BuildRunTasks(ARows)) return;
  renameEdit.SetVisible(false);
  renameRow = -1;
  AddGroup.SetEnabled(false);
  SetJobCommandsEnabled(false);
  SetSettingsEnabled(false);
  StopGroup.SetEnabled(true);
  PauseGroup.SetEnabled(true);
  ResumeGroup.SetEnabled(false);
  // The toolbar's pair may still show the last run's resume button: a new run starts unpaused.
  resumeButton.SetVisible(false);
  pauseButton.SetVisible(true);
  runState_ = TRunState::rsRunning;
  runCounts_ = {};
  SetStatusText("正在转换 " + std::to_string(ARows.size()) + " 个任务…");
  JournalRunStart(ARows);
  UpdateStopJobItem();
  run_.Start(Options.ThreadCount());
}

void TMainWindowModel::ReleaseEndedRun() {
  // An ended run keeps the component's tasks until the list next needs the component.
  if (run_.Running() || !converter_->Working() || !converter_->Terminated()) return;
  run_.Clear();
  for (TJob& job : Jobs) job.Task = -1;
}

void TMainWindowModel::MarkConverting(bool TJob::*AFlag, bool AOn) {
  for (int row = 0; row < jobList.Count(); ++row) {
    TJob& job = Jobs[static_cast<size_t>(row)];
    if (job.State != TJobState::jsConverting || job.*AFlag == AOn) continue;
    job.*AFlag = AOn;
    RefreshJobRow(row);
  }
}

void TMainWindowModel::PauseRun() {
  PauseGroup.SetEnabled(false);
  ResumeGroup.SetEnabled(true);
  run_.Pause();
  if (runState_ == TRunState::rsRunning) runState_ = TRunState::rsPaused;
  MarkConverting(&TJob::Paused, true);
  if (run_.Running()) ShowEstimate();
}

void TMainWindowModel::ResumeRun() {
  PauseGroup.SetEnabled(true);
  ResumeGroup.SetEnabled(false);
  run_.Resume();
  if (runState_ == TRunState::rsPaused) runState_ = TRunState::rsRunning;
  MarkConverting(&TJob::Paused, false);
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
  PauseGroup.SetEnabled(false);
  ResumeGroup.SetEnabled(false);
  SetSettingsEnabled(true);
  const bool running = runState_ == TRunState::rsRunning || runState_ == TRunState::rsPaused;
  if (running) runState_ = TRunState::rsStopped;
  UpdateStopJobItem();
  if (running) ShowStopping();
  // Not waited for here: the window keeps answering, and the run's end comes as every end does.
  run_.Stop(false);
}

void TMainWindowModel::ShowStopping() {
  MarkConverting(&TJob::Stopping, true);
  SetWindowCaption(Caption + " - 正在停止…");
  SetStatusText("正在停止转换，已转换的部分将保存为未完成的文件…");
}

bool TMainWindowModel::ConfirmClose(bool AAsk) {
  const bool running = runState_ == TRunState::rsRunning || runState_ == TRunState::rsPaused;
  if (!running || closing_) return true;
  if (AAsk && !platform_.Dialogs.Confirm(
                  kPromptCaption, "转换还在进行。退出会停止转换，已转换的部分保存为带“（未完成）”的文件。",
                  "停止并退出", "继续转换"))
    return false;
  ShowStopping();
  return true;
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
  TJob& job = Jobs[static_cast<size_t>(ARow)];
  if (job.State == TJobState::jsWaiting && run_.Running()) {
    job.State = TJobState::jsConverting;
    job.Paused = run_.Paused();
  }
  TJobProgress& progress = job.Progress;
  progress.Percent = AInfo.TotalDuration > 0
                         ? std::to_string(AInfo.CurrentDuration * 100 / AInfo.TotalDuration) + "%"
                         : "N/A";
  if (AInfo.FPS > 0) progress.FramesPerSecond = std::to_string(AInfo.FPS);
  progress.Position = SecToDate(static_cast<int32_t>(AInfo.CurrentDuration / 1000000));
  progress.OutputSize = MegabyteText(AInfo.CurrentSize);
  RefreshJobRow(ARow);
  if (run_.Running() && runState_ != TRunState::rsStopped) ShowEstimate();
}

void TMainWindowModel::JobEnd(const run::TJobEnd& AEnd) {
  const int row = AEnd.Id;
  UpdateStopJobItem();
  if (row < 0 || row >= jobList.Count()) return;
  TJob& job = Jobs[static_cast<size_t>(row)];
  const std::string name = base::ExtractFileName(job.InputFile);
  job.Paused = job.Stopping = false;
  if (AEnd.Info.Finished && AEnd.State == TJobState::jsFinished) job.Progress.Percent = "100%";
  const bool stopped = AEnd.State == TJobState::jsStopped;
  if (!AEnd.SavedAs.empty() && stopped) {
    // Kept under a name that says what it is: the row converts again under its own name.
    job.UnfinishedName = base::ExtractFileName(AEnd.SavedAs);
    Log("***" + name + ": 已停止，未完成的输出保存为 " + AEnd.SavedAs);
  } else if (!AEnd.SavedAs.empty()) {
    // Saved under the next free name (the name was taken meanwhile): the row names the file it wrote,
    // its own to convert again.
    job.OutputName = base::ExtractFileName(AEnd.SavedAs);
    job.OutputRecord.FileName = AEnd.SavedAs;
  }
  if (AEnd.State == TJobState::jsFailed) {
    // The row speaks Chinese; the engine's own words are in the log.
    job.Reason = AEnd.Message.empty() ? "转换失败" : ChineseReason(AEnd.Message);
    Log("***" + name + ": 失败：" + (AEnd.Message.empty() ? job.Reason : AEnd.Message));
    ++runCounts_.Failed;
  } else if (AEnd.State == TJobState::jsFinished) {
    ++runCounts_.Finished;
  }
  JournalTaskEnd(row, AEnd.State);
  if (job.State == TJobState::jsStopped) ++runCounts_.Stopped;
  RefreshJobRow(row);
  if (run_.Running() && runState_ != TRunState::rsStopped) ShowEstimate();
}

std::string TMainWindowModel::RunSummary() const {
  std::string text = "转换结束：完成 " + std::to_string(runCounts_.Finished) + " 个";
  if (runCounts_.Failed > 0) text += "，失败 " + std::to_string(runCounts_.Failed) + " 个";
  if (runCounts_.Stopped > 0) text += "，已停止 " + std::to_string(runCounts_.Stopped) + " 个";
  return text + "。输出文件夹：" + OutputFolder;
}

void TMainWindowModel::EndOfRun() {
  // The list is the user's again: more files, other names, another run of what is left.
  const bool rows = jobList.Count() > 0;
  AddGroup.SetEnabled(true);
  SetJobCommandsEnabled(rows);
  StopGroup.SetEnabled(false);
  PauseGroup.SetEnabled(false);
  ResumeGroup.SetEnabled(false);
  SetSettingsEnabled(true);
  runState_ = TRunState::rsEnded;
  for (int row = 0; row < jobList.Count(); ++row) {
    TJob& job = Jobs[static_cast<size_t>(row)];
    if (job.Paused || job.Stopping) job.Paused = job.Stopping = false, RefreshJobRow(row);
  }
  SetWindowCaption(Caption);
  UpdateStopJobItem();
  const std::string summary = RunSummary();
  SetStatusText(summary);
  Log(summary);
  platform_.Desktop.Notify(kProductName, summary);
  AfterRunAction();
}

void TMainWindowModel::SetStatusText(const std::string& AText) {
  if (AText == StatusText) return;
  StatusText = AText;
  StatusChanged(StatusText);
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
