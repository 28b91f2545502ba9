// The main window's job-list journal: written after every change of the list and each job's end,
// removed by a normal close, and offered for restoring at the next start when it was left behind.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "app/job_batch.h"
#include "app/job_journal.h"
#include "app/job_records.h"
#include "app/main_window/main_window.h"
#include "app/reasons.h"
#include "base/atomic_file.h"
#include "base/file_lock.h"
#include "base/numbered_name.h"
#include "base/paths.h"
#include "base/text.h"
#include "engine/ffmpeg/part_file.h"

namespace app {

namespace {

constexpr const char* kRestoreQuestion = "上次的任务列表没有正常结束，是否恢复？";
constexpr const char* kLostInputs = "下列任务的输入文件已不存在或无法打开，没有恢复：\n";
constexpr const char* kDamagedJournal = "上次的任务列表记录已损坏，下列内容无法恢复：\n";
constexpr const char* kDamagedKept = "损坏的记录文件已保留为：\n";
constexpr const char* kDamagedNotKept = "损坏的记录文件无法移到一旁，已留在原处：\n";

// "joblist.journal" → "joblist-damaged-20261214-004500.journal" beside it, numbered when taken.
std::string DamagedJournalName(const std::string& AJournal) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "-damaged-%Y%m%d-%H%M%S", &local);
  const std::string ext = base::ExtractFileExt(AJournal);
  const std::string name = AJournal.substr(0, AJournal.size() - ext.size()) + stamp + ext;
  std::string free = name;
  for (unsigned long n = 1; base::FileExists(free); ++n) free = base::NumberedFileName(name, n);
  return free;
}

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
  // What could not be restored, told in one box at the end: the damage first, then the lost inputs.
  std::vector<std::string> damage;
  std::string damagedFile;
  bool keptAside = false;
  if (read == TJournalRead::jrDamaged) {
    for (const std::string& problem : base::Split(error, '\n')) {
      Log("***Job list journal damaged: " + problem);
      damage.push_back(ChineseReason(problem));
    }
    // Kept for a look or a report, and out of the way of this session's journal.
    damagedFile = DamagedJournalName(paths_.JournalFile);
    keptAside = ::rename(paths_.JournalFile.c_str(), damagedFile.c_str()) == 0;
    if (!keptAside) damagedFile = paths_.JournalFile;
    Log("***Job list journal damaged, kept as " + damagedFile);
  }
  const std::vector<std::string> parts = LeftPartFiles(jobs, OutputFolder);
  const std::string partsText =
      parts.empty() ? std::string()
                    : "\n\n转换中断时留下了这些未完成的临时文件（不是完整的视频）：" + Lines(parts);
  std::vector<std::string> lost;
  if (!jobs.empty() && platform_.Dialogs.Question(kPromptCaption, kRestoreQuestion + partsText)) {
    InitialiseWorkingFields();
    // Without the libraries no input can be probed: the journal stays for the next start (what could
    // be read of a damaged one, written whole).
    if (!LibrariesReady()) {
      if (read == TJournalRead::jrDamaged) WriteJobJournal(paths_.JournalFile, jobs);
      return;
    }
    const TJournalHold hold(*this);
    TAddProgress& progress = platform_.AddProgress;
    const int total = static_cast<int>(jobs.size());
    progress.Begin(total);
    for (int i = 0; i < total; ++i) {
      const TJob& job = jobs[static_cast<size_t>(i)];
      if (!progress.Step(i, total, job.InputFile) || ListFull()) break;
      std::string reason;
      if (RestoreJournalJob(job, reason)) continue;
      if (reason.empty())
        lost.push_back(job.InputFile);
      else
        damage.push_back(job.InputFile + "：" + ChineseReason(reason));
    }
    progress.End();
    SelectLastRow();
  }
  std::string text;
  if (read == TJournalRead::jrDamaged)
    text = kDamagedJournal + BoxList(damage) + "\n\n" + (keptAside ? kDamagedKept : kDamagedNotKept) +
           damagedFile;
  if (!lost.empty()) text += std::string(text.empty() ? "" : "\n\n") + kLostInputs + BoxList(lost);
  if (damage.size() > kBoxListLines || lost.size() > kBoxListLines)
    for (const std::string& file : lost) Log("***Job list journal: input gone: " + file);
  if (!text.empty()) platform_.Dialogs.Information(kPromptCaption, text);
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

bool TMainWindowModel::RestoreJournalJob(const TJob& AJob, std::string& AReason) {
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
    AReason = reason;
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
