#pragma once
// The job list's visible columns: one entry each, in the order shown (a new column is one line in
// job_list_columns.cpp). The list view's cells are made from the jobs through this table.
#include <span>
#include <string>

#include "app/controls/list_view.h"
#include "app/job.h"

namespace app {

// The columns a view finds by name (the file columns it widens, the progress bar, the rename editor's
// place); any other column is Plain.
enum class TJobListColumnId {
  Plain,
  Input,
  Duration,
  FileSize,
  Output,
  State,
  OutputFormat,
  Progress,
  Position,
  OutputSize
};

struct TJobListColumn {
  TJobListColumnId Id;
  const char* Caption;
  int Width;
  std::string (*Show)(const TJob& AJob);  // the cell's text
  std::string (*Hint)(const TJob& AJob);  // the cell's hint; null: none
};

// The state column's text: 等待, 转换中, 已暂停, 正在停止, 完成, 失败 or 已停止.
std::string JobStateText(const TJob& AJob);
// The output column's text: the name the output was kept under when a stop left it unfinished.
std::string JobOutputText(const TJob& AJob);

std::span<const TJobListColumn> JobListColumns();
// The output format column's text: the output name's extension in capitals ("MP4"), "" without one.
std::string OutputFormatText(const std::string& AOutputName);
// The column's place in the list; -1 when it is not shown.
int JobListColumnIndex(TJobListColumnId AId);
// Gives the list its columns.
void SetupJobListColumns(TListView& AList);
// Writes a job's cells into its row of the list (only the cells that changed repaint).
void ShowJob(TListView& AList, int ARow, const TJob& AJob);

}  // namespace app
