// The main window's job-list journal: written after every change of the list and each job's end,
// removed by a normal close, and offered for restoring at the next start when it was left behind.
#include <unistd.h>

#include <algorithm>

#include "app/job_batch.h"
#include "app/job_journal.h"
#include "app/job_records.h"
#include "app/main_window/main_window.h"
#include "base/atomic_file.h"
#include "base/file_lock.h"
#include "base/paths.h"
#include "engine/ffmpeg/part_file.h"

namespace app {

namespace {

constexpr const char* kRestoreQuestion = "上次的任务列表没有正常结束，是否恢复？";
constexpr const char* kLostInputs = "下列任务的输入文件已不存在或无法打开，没有恢复：\n";

// The part files the jobs' outputs were being written to that nobody writes any more (a crash or a
// kill left them).
std::vector<std::string> LeftPartFiles(const std::vector<TJob>& AJobs, const std::string& AFolder) {
  std::vector<std::string> parts;
  for (const TJob& job : AJobs) {
    if (job.OutputName.empty()) continue;
    const std::string part = AFolder + "/" + job.OutputName + engine::kPartSuffix;
    if (base::FileExists(part) && !engine::PartFileHeld(part) &&
        std::find(parts.begin(), parts.end(), part) == parts.end())
      parts.push_back(part);
  }
  return parts;
}

std::string Lines(const std::vector<std::string>& ALines) {
  std::string text;
  for (const std::string& line : ALines) text += "\n" + line;
  return text;
}

}  // namespace

bool TMainWindowModel::JournalOwned() const { return journalLock_ && journalLock_->Held(); }

void TMainWindowModel::JournalJobs() {
  // Until the journal left by the last session has been read (and perhaps restored), the list this
  // session builds at start must not overwrite it.
  if (!JournalOwned() || !journalAdopted_ || closing_) return;
  if (journalHolds_ > 0) return;  // the hold's end writes
  std::string text = Jobs.empty() ? std::string() : FormatJobJournal(Jobs);
  if (text == journalText_ && base::FileExists(paths_.JournalFile) == !text.empty()) return;
  // The text is formatted already: written as it is rather than formatted again.
  const bool written = Jobs.empty() ? WriteJobJournal(paths_.JournalFile, Jobs)
                                    : base::ReplaceFileAtomically(paths_.JournalFile, text);
  if (!written) {
    Log("***Job list journal not written: " + paths_.JournalFile);
    return;
  }
  journalText_ = std::move(text);
}

void TMainWindowModel::JournalRunStart(const std::vector<int>& ARows) {
  // The run's rows convert again from the start: they wait again, with nothing of an earlier run.
  for (const int row : ARows) {
    TJob& job = Jobs[static_cast<size_t>(row)];
    job.State = TJobState::jsWaiting;
    job.Progress = {};
    job.Reason.clear();
    job.UnfinishedName.clear();
    job.Paused = job.Stopping = false;
    RefreshJobRow(row);
  }
  JournalJobs();
}

void TMainWindowModel::JournalTaskEnd(int ARow, TJobState AEnd) {
  if (ARow < 0 || ARow >= jobList.Count()) return;
  TJob& job = Jobs[static_cast<size_t>(ARow)];
  // A stop reaches the jobs never started as well: those wait for the next run.
  job.State = AEnd == TJobState::jsNotStarted ? TJobState::jsWaiting : AEnd;
  JournalJobs();
}

void TMainWindowModel::RestoreJobJournal() {
  if (paths_.JournalFile.empty()) return;
  if (!JournalOwned()) {
    Log("***Job list journal in use by another Vornel window, not kept here: " + paths_.JournalFile);
    return;
  }
  std::vector<TJob> jobs;
  std::string error;
  const TJournalRead read = ReadJobJournal(paths_.JournalFile, jobs, error);
  if (read == TJournalRead::jrDamaged)
    Log("***Job list journal ignored (" + error + "): " + paths_.JournalFile);
  const std::vector<std::string> parts =
      read == TJournalRead::jrRead ? LeftPartFiles(jobs, OutputFolder) : std::vector<std::string>();
  const std::string partsText =
      parts.empty() ? std::string()
                    : "\n\n转换中断时留下了这些未完成的临时文件（不是完整的视频）：" + Lines(parts);
  if (read == TJournalRead::jrRead && !jobs.empty() &&
      platform_.Dialogs.Question(kPromptCaption, kRestoreQuestion + partsText)) {
    InitialiseWorkingFields();
    // Without the libraries no input can be probed: the journal stays for the next start.
    if (!LibrariesReady()) return;
    const TJournalHold hold(*this);
    std::vector<std::string> lost;
    TAddProgress& progress = platform_.AddProgress;
    const int total = static_cast<int>(jobs.size());
    progress.Begin(total);
    for (int i = 0; i < total; ++i) {
      const TJob& job = jobs[static_cast<size_t>(i)];
      if (!progress.Step(i, total, job.InputFile) || ListFull()) break;
      if (!RestoreJournalJob(job)) lost.push_back(job.InputFile);
    }
    progress.End();
    if (!lost.empty()) {
      std::string text = kLostInputs;
      for (const std::string& file : lost) text += file + "\n";
      text.pop_back();
      platform_.Dialogs.Information(kPromptCaption, text);
    }
    SelectLastRow();
  }
  if (!parts.empty() &&
      platform_.Dialogs.Question(kPromptCaption, "是否删除上次留下的未完成临时文件？" + Lines(parts))) {
    for (const std::string& part : parts)
      // Only while nobody has taken it over since the question.
      if (!engine::PartFileHeld(part) && ::unlink(part.c_str()) != 0)
        Log("***Part file not removed: " + part);
  }
  journalAdopted_ = true;
  journalText_.clear();
  JournalJobs();  // the journal now holds this session's list (none: removed)
}

bool TMainWindowModel::RestoreJournalJob(const TJob& AJob) {
  const std::string& inputFile = AJob.InputFile;
  const std::optional<TJobChoices> choices = JobChoices(AJob);
  const int presetKey =
      choices ? catalogue::PresetKey(choices->Preset.CategoryIndex, choices->Preset.PresetIndex) : -1;
  std::string reason = "no preset or choices";
  std::optional<TJobDraft> fields;
  if (choices) {
    // A chooser whose text stayed the same through a preset change kept its old position, which may
    // lie past the new preset's list; the job's own settings below say what it uses.
    fields = WorkingFieldsForPreset(presetKey, UsablePositions(presetKey, choices->Positions), &reason);
  }
  engine::TOutputOptions output;
  bool usable = fields.has_value();
  if (usable) {
    FillOutputOptions(*fields, OutputFolder + "/" + AJob.OutputName, output);
    usable = OutputOptionsFromJob(AJob, output);
    if (!usable) reason = "a number column holds text";
  }
  if (!usable) {
    Log("***Job list journal: the settings of " + inputFile + " are damaged (" + reason + ")");
    return false;
  }
  TNewInput opened;
  if (!base::FileExists(inputFile) || OpenNewInput(inputFile, opened) != TAddResult::arAdded) return false;

  pictureOverlay.SetVisible(false);
  TJob job = NewInputJob(inputFile, opened);
  job.OutputName = AJob.OutputName;
  job.PresetNumber = AJob.PresetNumber;
  job.OptionIndexes = AJob.OptionIndexes;
  job.Settings = AJob.Settings;
  // A waiting job shows no progress of an earlier, unfinished conversion.
  if (AJob.State != TJobState::jsWaiting) job.Progress = AJob.Progress;
  job.State = AJob.State;
  job.OutputRecord = output;
  AppendJob(std::move(job));
  SetJobCommandsEnabled(true);
  JournalJobs();
  return true;
}

}  // namespace app
