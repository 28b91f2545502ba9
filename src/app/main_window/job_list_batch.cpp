// The main window's batch files: the job list written as a batch for vornel-cli (batch run, batch
// submit), and a batch read back as rows.
#include <set>

#include "app/job_batch.h"
#include "app/main_window/main_window.h"
#include "app/options_model.h"
#include "app/output_naming.h"
#include "app/reasons.h"
#include "base/paths.h"

namespace app {

namespace {

constexpr const char* kExportTitle = "导出任务列表";
constexpr const char* kImportTitle = "导入任务列表";
constexpr const char* kBatchFilter = "任务列表 (*.json)|*.json";

// The chooser positions of a preset key: category index and preset index; nothing for an unknown key.
std::optional<catalogue::TStoredPreset> ChooserPreset(int APresetKey) {
  const catalogue::TPreset* preset = catalogue::FindPreset(APresetKey);
  if (preset == nullptr) return std::nullopt;
  for (const catalogue::TCategory& category : catalogue::Categories())
    if (category.Code == preset->Code) return catalogue::TStoredPreset{category.Index, preset->Index};
  return std::nullopt;
}

}  // namespace

void TMainWindowModel::ExportJobList() {
  if (jobList.Count() == 0) {
    platform_.Dialogs.Information(kPromptCaption, "任务列表是空的，没有可以导出的任务。");
    return;
  }
  const std::optional<std::string> file = platform_.Dialogs.SaveFile(kExportTitle, kBatchFilter, "json");
  if (!file) return;
  std::vector<TBatchJob> jobs;
  for (int row = 0; row < jobList.Count(); ++row) {
    // Every job of the list was built from a preset and its choices; one that no longer decodes is a
    // fault worth telling rather than a job quietly left out.
    const std::string& input = Jobs[static_cast<size_t>(row)].InputFile;
    const std::optional<TBatchJob> job =
        BatchJobFromJob(Jobs[static_cast<size_t>(row)], OutputFolder, Options.OverwriteFile());
    if (!job) {
      Log("***Job list export: the settings of " + input + " are damaged");
      platform_.Dialogs.Warning(kPromptCaption, "任务的设置已损坏，无法导出：\n" + input);
      return;
    }
    jobs.push_back(*job);
  }
  if (!WriteBatchFile(*file, jobs)) {
    platform_.Dialogs.Warning(kPromptCaption, "无法写入任务列表：\n" + *file);
    return;
  }
  Log("Job list exported: " + *file);
}

void TMainWindowModel::ImportJobList() {
  if (!importJobsItem.Enabled()) return;  // adding waits for the run to end
  InitialiseWorkingFields();
  if (!LibrariesReady()) return;
  const std::optional<std::string> file = platform_.Dialogs.OpenFile(kImportTitle, kBatchFilter);
  if (!file) return;
  std::vector<TBatchJob> jobs;
  std::string error;
  if (!ReadBatchFile(*file, jobs, error)) {
    Log("***Job list import: " + error);
    platform_.Dialogs.Information(kPromptCaption, "无法读取任务列表：\n" + ChineseReason(error));
    return;
  }
  // The list has one output folder: a batch whose jobs share one takes it into an empty list.
  std::set<std::string> folders;
  for (const TBatchJob& job : jobs)
    if (job.Problem.empty()) folders.insert(job.OutputFolder);
  if (jobList.Count() == 0 && folders.size() == 1 && base::ForceDirectories(*folders.begin())) {
    UseOutputFolder(*folders.begin());
    WriteOutputFolderSetting();
  } else if (!folders.empty() && (folders.size() > 1 || *folders.begin() != OutputFolder)) {
    Log("Job list import: the outputs go to " + OutputFolder + ", the list's output folder");
  }

  const TJournalHold hold(*this);  // one write for the whole import
  TAddProgress& progress = platform_.AddProgress;
  const int total = static_cast<int>(jobs.size());
  const int rowsBefore = jobList.Count();
  progress.Begin(total);
  importingChoices_ = true;
  struct TImported {
    bool& Flag;
    ~TImported() { Flag = false; }
  } imported{importingChoices_};
  for (int i = 0; i < total; ++i) {
    const TBatchJob& job = jobs[static_cast<size_t>(i)];
    if (!progress.Step(i, total, job.Input)) break;
    const std::optional<catalogue::TStoredPreset> preset = ChooserPreset(job.PresetKey);
    if (!job.Problem.empty() || !preset) {
      NoteSkippedFile(job.Input.empty() ? "任务 " + std::to_string(i + 1) : job.Input,
                      job.Problem.empty() ? "未知的输出格式" : job.Problem);
      continue;
    }
    if (!base::FileExists(job.Input)) {
      NoteSkippedFile(job.Input, "文件不存在");
      continue;
    }
    if (ListFull()) break;
    SetChoosers(*preset, job.Positions);
    const int rowsNow = jobList.Count();
    if (AddOneFile(job.Input) == TAddResult::arStopped) break;
    if (jobList.Count() > rowsNow && !job.OutputName.empty()) {
      // The row keeps the name the list gave it, numbered around the files and rows that hold it.
      TJob& added = Jobs.back();
      const std::string path = UniqueOutputName(OutputFolder + "/" + job.OutputName, Options.OverwriteFile(),
                                                HeldOutputPaths(jobList.Count() - 1));
      added.OutputName = base::ExtractFileName(path);
      added.OutputRecord.FileName = path;
      RefreshJobRow(jobList.Count() - 1);
    }
  }
  progress.End();
  if (jobList.Count() > rowsBefore) SelectLastRow();
  ReportSkippedFiles();
}

}  // namespace app
