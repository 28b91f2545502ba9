/*
 * Builds the job list view's cells from jobs through one table of columns, each with an id, a
 * caption, a width, a text function and an optional hint function. SetupJobListColumns gives the
 * view the captions and widths in table order, and ShowJob writes each cell and hint of a row in
 * that same order, so a column's place in the table is its place in the view. JobListColumnIndex
 * maps an id back to that place.
 */
#include "app/job_list_columns.h"

#include <array>

#include "app/job_row.h"

namespace app {

namespace {

using enum TJobListColumnId;

// The order here is the order shown. Only the state column has a hint: the failure reason for a
// failed job, otherwise empty. The file size cell reuses the job row's text, so both read the
// same.
const std::array kColumns = {
    TJobListColumn{Input, "输入文件", 80, [](const TJob& j) { return j.InputFile; }, nullptr},
    TJobListColumn{Duration, "视频时间", 70, [](const TJob& j) { return DurationText(j.Duration); }, nullptr},
    TJobListColumn{FileSize, "文件大小", 70, [](const TJob& j) { return JobRowCell(j, jcFileSize); },
                   nullptr},
    TJobListColumn{Output, "输出文件", 80, JobOutputText, nullptr},
    TJobListColumn{OutputFormat, "输出格式", 70, [](const TJob& j) { return OutputFormatText(j.OutputName); },
                   nullptr},
    TJobListColumn{State, "状态", 60, JobStateText,
                   [](const TJob& j) { return j.State == TJobState::jsFailed ? j.Reason : std::string(); }},
    TJobListColumn{Progress, "转换进度", 70, [](const TJob& j) { return j.Progress.Percent; }, nullptr},
    TJobListColumn{Position, "当前时间", 80, [](const TJob& j) { return j.Progress.Position; }, nullptr},
    TJobListColumn{OutputSize, "转换大小", 80, [](const TJob& j) { return j.Progress.OutputSize; }, nullptr},
    TJobListColumn{Plain, "提示", 160, [](const TJob& j) { return j.Warning; }, nullptr},
};

}  // namespace

// For a converting job, stopping takes precedence over paused, which takes precedence over plain
// converting.
std::string JobStateText(const TJob& AJob) {
  switch (AJob.State) {
    case TJobState::jsConverting:
      return AJob.Stopping ? "正在停止" : AJob.Paused ? "已暂停" : "转换中";
    case TJobState::jsFinished:
      return "完成";
    case TJobState::jsFailed:
      return "失败";
    case TJobState::jsStopped:
      return "已停止";
    case TJobState::jsWaiting:
    case TJobState::jsNotStarted:
      break;
  }
  // A waiting job asked to stop never starts: it stays waiting for the next run.
  return "等待";
}

// The unfinished name is used only for a stopped job that has one; any other job shows its planned
// output name.
std::string JobOutputText(const TJob& AJob) {
  return AJob.State == TJobState::jsStopped && !AJob.UnfinishedName.empty() ? AJob.UnfinishedName
                                                                            : AJob.OutputName;
}

// The last dot counts: "a.b.mp4" gives "MP4". A leading dot (".mp4") or a trailing one ("clip.")
// gives "". Only ASCII lowercase letters are raised, so other bytes of a UTF-8 name pass
// unchanged.
std::string OutputFormatText(const std::string& AOutputName) {
  const size_t dot = AOutputName.rfind('.');
  if (dot == std::string::npos || dot == 0 || dot + 1 == AOutputName.size()) return {};
  std::string format = AOutputName.substr(dot + 1);
  for (char& c : format)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return format;
}

std::span<const TJobListColumn> JobListColumns() { return kColumns; }

// Linear search that returns the first match; an id with no entry in the table gives -1.
int JobListColumnIndex(TJobListColumnId AId) {
  for (size_t i = 0; i < kColumns.size(); ++i)
    if (kColumns[i].Id == AId) return static_cast<int>(i);
  return -1;
}

void SetupJobListColumns(TListView& AList) {
  std::vector<TListColumn> columns;
  for (const TJobListColumn& column : kColumns) columns.push_back({column.Caption, column.Width, 0});
  AList.SetColumns(std::move(columns));
}

void ShowJob(TListView& AList, int ARow, const TJob& AJob) {
  for (size_t i = 0; i < kColumns.size(); ++i) {
    AList.SetCell(ARow, static_cast<int>(i), kColumns[i].Show(AJob));
    // A column without a hint function writes an empty hint, so a hint left from an earlier job in
    // this row does not stay.
    AList.SetCellHint(ARow, static_cast<int>(i), kColumns[i].Hint ? kColumns[i].Hint(AJob) : std::string());
  }
}

}  // namespace app
