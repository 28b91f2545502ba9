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
};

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
