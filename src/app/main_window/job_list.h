#pragma once
// The main window's job list part: the jobs, the list that shows them, the rename editor, and the job
// commands of the toolbar and menus. Its handlers are the window model's (job_list*.cpp), as they also
// use the presets, the output folder and the run.
#include <vector>

#include "app/controls/button.h"
#include "app/controls/edit.h"
#include "app/controls/list_view.h"
#include "app/job.h"

namespace app {

struct TJobListPanel {
  // The jobs: job i is row i of the list, which shows it (each job's InputRecord and OutputRecord
  // were IO1[i] and OO1[i]).
  std::vector<TJob> Jobs;
  // Appends a job and its row; returns its index.
  int AppendJob(TJob AJob);
  // Shows a job's row again after the job changed.
  void RefreshJobRow(int ARow);
  // The rename editor's place: over the output column of this row (-1: hidden).
  int renameRow = -1;

  // The add toolbar button opens a drop-down of the three add commands.
  TButton addButton{"addButton", "添加"};                            // bsSkinMenuSpeedButton1
  TMenuItem addFileItem{"addFileItem", "添加一个文件"};              // Item111
  TMenuItem addFilesItem{"addFilesItem", "添加多个文件"};            // Item121
  TMenuItem addFolderItem{"addFolderItem", "添加整个目录"};          // N21
  TMenuItem addFileDropItem{"addFileDropItem", "添加一个文件"};      // N11111
  TMenuItem addFilesDropItem{"addFilesDropItem", "添加多个文件"};    // N2222
  TMenuItem addFolderDropItem{"addFolderDropItem", "添加整个目录"};  // N3331
  TButton removeButton{"removeButton", "删除"};                      // bsSkinButton7
  TMenuItem exportJobsItem{"exportJobsItem", "导出任务列表…"};
  TMenuItem importJobsItem{"importJobsItem", "导入任务列表…"};
  TMenuItem removeItem{"removeItem", "删除选择"};      // N13
  TButton renameButton{"renameButton"};                // bsSkinButton21, hint "重命名"
  TMenuItem renameItem{"renameItem", "重新命名"};      // N26
  TButton clearButton{"clearButton", "清空"};          // bsSkinButton8
  TMenuItem clearItem{"clearItem", "清空文件"};        // N14
  TButton moveUpButton{"moveUpButton"};                // bsSkinButton3, hint "上移"
  TMenuItem moveUpItem{"moveUpItem", "上移文件"};      // N111
  TButton moveDownButton{"moveDownButton"};            // bsSkinButton4, hint "下移"
  TMenuItem moveDownItem{"moveDownItem", "下移文件"};  // N2221

  TListView jobList{"jobList"};               // lvFiles: the jobs, in the columns of app/job_list_columns.h
  TControl pictureOverlay{"pictureOverlay"};  // the picture over the empty list
  TEdit renameEdit{"renameEdit"};             // edt, the in-place rename editor
  // The row menu's stop for one job: on during a run, for a selected job that is converting or waiting.
  TMenuItem stopJobItem{"stopJobItem", "停止此任务"};
  // The row menu's retry: between runs, the selected rows convert again (finished ones too).
  TMenuItem retryItem{"retryItem", "重新转换"};
};

}  // namespace app
