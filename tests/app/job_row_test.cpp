// The job row (the original list's 25 texts, made from a job and read back from stored rows) and the
// list's visible columns.
#include "app/job_row.h"

#include <gtest/gtest.h>

#include "app/job_list_columns.h"

namespace app {
namespace {

TEST(JobRow, SecToDate) {
  struct Case {
    int32_t seconds;
    const char* text;
  } cases[] = {{0, "00:00:00"},     {59, "00:00:59"},    {60, "00:01:00"},    {3600, "01:00:00"},
               {90061, "01:01:01"}, {86399, "23:59:59"}, {86400, "00:00:00"}, {36000, "10:00:00"}};
  for (const auto& c : cases) EXPECT_EQ(SecToDate(c.seconds), c.text) << c.seconds;
}

TEST(JobRow, MegabyteText) {
  struct Case {
    int64_t bytes;
    const char* text;
  } cases[] = {
      {0, "0MB"},
      {1572864, "1.5MB"},
      {12345678, "11.77MB"},
      {1048576, "1MB"},
      {1048576LL * 1024, "1024MB"},
      {5242, "0MB"},                // 0.004999 MB rounds down
      {1048576 + 10486, "1.01MB"},  // leading zero of the hundredths kept
      {1048576LL * 3 + 1048576 / 10, "3.1MB"},
      {131072, "0.12MB"},                // 0.125 MB: the tie goes to the even hundredth
      {393216, "0.38MB"},                // 0.375 MB likewise
      {1048576LL * 123456, "123456MB"},  // no exponent for large sizes
  };
  for (const auto& c : cases) EXPECT_EQ(MegabyteText(c.bytes), c.text) << c.bytes;
}

// Rows as the list has stored them read into jobs that give the same rows back.
TEST(JobRow, StoredRowsReadBackAsTheSameRow) {
  const std::vector<std::vector<std::string>> rows = {
      {"/v/a.avi", "00:00:01",     "0.12MB",  "a.mp4", "100%",  "23", "00:00:01", "0.02MB", "1",
       "2901",     "000110000000", "libx265", "aac",   "2",     "",   ".mp4",     "",       "CRF 26",
       "",         "128000",       "",        "",      "False", "",   ""},
      {"/v/视频 b.vob", "N/A",        "1024MB", "b.mpg", "N/A", "",     "25:00:00", "3.1MB",   "12", "505",
       "-1-1-1-1-1-1",  "mpeg2video", "mp2",    "2",     "",    ".mpg", "720*576",  "6000000", "25", "224000",
       "48000",         "4:3",        "True",   "dvd",   "PAL"},
      std::vector<std::string>(kJobColumnCount),  // a job not probed and never set up
  };
  for (std::vector<std::string> row : rows) {
    if (row[jcDisableVideo].empty()) row[jcDisableVideo] = "False";
    EXPECT_EQ(JobRow(JobFromRow(row)), row) << row[0];
  }
  const TJob job = JobFromRow(rows[1]);
  EXPECT_EQ(job.Duration, 0);  // "N/A": probed, length not known
  EXPECT_EQ(job.FileSize, 1048576LL * 1024);
  EXPECT_EQ(job.Task, 11);
  EXPECT_EQ(job.PresetNumber, 505);
  EXPECT_TRUE(job.Settings.DisableVideo);
  const TJob empty = JobFromRow({});
  EXPECT_FALSE(empty.Duration || empty.FileSize || empty.PresetNumber);
  EXPECT_EQ(empty.Task, -1);
  // Texts that are no number in the number columns name nothing rather than a wrong number.
  TJob damaged = EmptyJob();
  for (const int column : {jcTaskNumber, jcPresetNumber}) SetJobRowCell(damaged, column, "1x");
  EXPECT_EQ(damaged.Task, -1);
  EXPECT_FALSE(damaged.PresetNumber);
}

TEST(JobListColumns, TheVisibleColumnsShowTheJob) {
  TListView list("jobList");
  SetupJobListColumns(list);
  std::vector<std::string> captions;
  for (const TListColumn& column : list.Columns()) {
    captions.push_back(column.Caption);
    EXPECT_GT(column.Width, 0) << column.Caption;
  }
  EXPECT_EQ(captions, (std::vector<std::string>{"输入文件", "视频时间", "文件大小", "输出文件", "输出格式",
                                                "状态", "转换进度", "当前时间", "转换大小", "提示"}));
  TJob job = JobFromRow({"/v/a.avi", "00:01:02", "1.5MB", "a.mp4", "37%", "24", "00:00:10", "0.5MB"});
  job.State = TJobState::jsConverting;
  const int row = list.Add();
  ShowJob(list, row, job);
  EXPECT_EQ(list.Row(row), (std::vector<std::string>{"/v/a.avi", "00:01:02", "1.5MB", "a.mp4", "MP4",
                                                     "转换中", "37%", "00:00:10", "0.5MB", ""}));
  EXPECT_EQ(JobListColumnIndex(TJobListColumnId::Output), 3);
  EXPECT_EQ(JobListColumnIndex(TJobListColumnId::OutputFormat), 4);
  EXPECT_EQ(JobListColumnIndex(TJobListColumnId::State), 5);
  EXPECT_EQ(JobListColumnIndex(TJobListColumnId::Progress), 6);
}

// The state a person reads, and where a stopped output went: the state column with the failure's reason
// as its hint, the output column with the unfinished name a stop kept.
TEST(JobListColumns, StateAndOutputOfEachEnd) {
  const struct {
    TJobState state;
    bool paused, stopping;
    const char* text;
    const char* output;  // the output column
    const char* hint;    // the state column's hint
  } cases[] = {
      {TJobState::jsWaiting, false, false, "等待", "a.mp4", ""},
      {TJobState::jsNotStarted, false, false, "等待", "a.mp4", ""},
      {TJobState::jsConverting, false, false, "转换中", "a.mp4", ""},
      {TJobState::jsConverting, true, false, "已暂停", "a.mp4", ""},
      {TJobState::jsConverting, true, true, "正在停止", "a.mp4", ""},
      {TJobState::jsFinished, false, false, "完成", "a.mp4", ""},
      {TJobState::jsFailed, false, false, "失败", "a.mp4", "无法打开输出文件"},
      {TJobState::jsStopped, false, false, "已停止", "a（未完成）.mp4", ""},
  };
  TListView list("jobList");
  SetupJobListColumns(list);
  const int row = list.Add();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    TJob job = EmptyJob();
    job.OutputName = "a.mp4";
    job.State = c.state;
    job.Paused = c.paused;
    job.Stopping = c.stopping;
    job.Reason = "无法打开输出文件";         // shown only for a failed job
    job.UnfinishedName = "a（未完成）.mp4";  // shown only for a stopped job
    ShowJob(list, row, job);
    const int state = JobListColumnIndex(TJobListColumnId::State);
    EXPECT_EQ(list.Cell(row, state), c.text);
    EXPECT_EQ(list.CellHint(row, state), c.hint);
    EXPECT_EQ(list.Cell(row, JobListColumnIndex(TJobListColumnId::Output)), c.output);
  }
}

TEST(JobListColumns, TheOutputFormatIsTheOutputNamesExtension) {
  const std::pair<const char*, const char*> cases[] = {
      {"a.mp4", "MP4"},     {"片段 二.mkv", "MKV"}, {"x.y.Flac", "FLAC"}, {"a.3gp", "3GP"},
      {"no_extension", ""}, {".hidden", ""},        {"trailing.", ""},    {"", ""},
  };
  for (const auto& [name, format] : cases) EXPECT_EQ(OutputFormatText(name), format) << name;
}

}  // namespace
}  // namespace app
