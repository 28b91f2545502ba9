// The window's batch files: 文件 → 导出任务列表… writes each row as the job it is (the record vornel-cli
// builds from it is the row's own), 导入任务列表… brings the rows back as if added, and the records that
// cannot be used are named in one message without touching the rows already there.
#include <gtest/gtest.h>

#include <fstream>

#include "../app_session.h"
#include "app/job_batch.h"
#include "app/reasons.h"
#include "base/paths.h"
#include "base/text.h"

namespace app {
namespace {

using testing::AppClip;
using testing::AppSession;

// The fields a job's output record gives the engine, side by side.
void ExpectSameRecord(const engine::TOutputOptions& A, const engine::TOutputOptions& B, int ARow) {
  EXPECT_EQ(A.VideoCodec, B.VideoCodec) << ARow;
  EXPECT_EQ(A.AudioCodec, B.AudioCodec) << ARow;
  EXPECT_EQ(A.FrameSize, B.FrameSize) << ARow;
  EXPECT_EQ(A.FrameRate, B.FrameRate) << ARow;
  EXPECT_EQ(A.VideoBitrate, B.VideoBitrate) << ARow;
  EXPECT_EQ(A.AudioBitrate, B.AudioBitrate) << ARow;
  EXPECT_EQ(A.AudioSampleRate, B.AudioSampleRate) << ARow;
  EXPECT_EQ(A.AudioChannels, B.AudioChannels) << ARow;
  EXPECT_EQ(A.FrameAspectRatio, B.FrameAspectRatio) << ARow;
  EXPECT_EQ(A.DisableVideo, B.DisableVideo) << ARow;
  EXPECT_EQ(A.VideoPreset, B.VideoPreset) << ARow;
  EXPECT_EQ(A.FileName, B.FileName) << ARow;
}

TEST(BatchFiles, ExportedRowsComeBackAsTheSameJobs) {
  fixtures::TempFolder dir;
  const std::string batch = dir / "jobs.json";
  std::vector<std::vector<std::string>> rows;
  std::string outputFolder;
  {
    AppSession s;
    s.SelectPreset(101);
    s.AddFile(AppClip("a.avi"));
    s.form.jobList.SetSelected(-1);
    s.SelectPreset(300);
    const int sizeDefault = (*catalogue::FindChoices(300))[catalogue::TChooser::Size].Default;
    const int size = sizeDefault == 0 ? 1 : 0;  // a choice other than the preset's own
    ASSERT_TRUE(s.form.resolutionChooser.Select(size));
    s.AddFile(AppClip("b.avi"));
    ASSERT_EQ(s.form.jobList.Count(), 2);
    // Row b renamed in place (F2) keeps its name through the file.
    s.form.jobList.SetSelected(1);
    s.form.RenameSelectedJob();
    s.form.renameEdit.SetText("片段 二");
    s.form.CommitRename();
    ASSERT_EQ(s.Cell(1, jcOutputFile).rfind("片段 二.", 0), 0u) << s.Cell(1, jcOutputFile);
    s.dialogs.saveAnswers.push_back(batch);
    s.form.exportJobsItem.Click();
    ASSERT_TRUE(base::FileExists(batch));
    outputFolder = s.form.OutputFolder;

    std::vector<TBatchJob> jobs;
    std::string error;
    ASSERT_TRUE(ReadBatchFile(batch, jobs, error)) << error;
    ASSERT_EQ(jobs.size(), 2u);
    for (int row = 0; row < 2; ++row) {
      const TBatchJob& job = jobs[static_cast<size_t>(row)];
      EXPECT_EQ(job.Input, s.Cell(row, jcInputFile));
      EXPECT_EQ(job.OutputFolder, s.form.OutputFolder);
      EXPECT_EQ(job.OutputName, s.Cell(row, jcOutputFile));
      // vornel-cli builds the very record the window built for the row.
      const auto record =
          BatchJobOutputRecord(job, s.OutputPath(row), s.form.Options.HardwareEncoding(), error);
      ASSERT_TRUE(record) << error;
      ExpectSameRecord(*record, s.form.Jobs[static_cast<size_t>(row)].OutputRecord, row);
      rows.push_back(JobRow(s.form.Jobs[static_cast<size_t>(row)]));
    }
    EXPECT_EQ(jobs[0].PresetKey, 101);
    EXPECT_EQ(jobs[1].PresetKey, 300);
    EXPECT_EQ(jobs[1].Positions[static_cast<size_t>(catalogue::TChooser::Size)], size);
  }

  AppSession s;
  s.SelectPreset(200);  // the window's own choice does not leak into the imported rows
  s.dialogs.fileAnswers.push_back(batch);
  s.form.importJobsItem.Click();
  EXPECT_EQ(s.dialogs.informations, std::vector<std::string>{});
  ASSERT_EQ(s.form.jobList.Count(), 2);
  EXPECT_EQ(s.form.OutputFolder, outputFolder);
  for (int row = 0; row < 2; ++row)
    for (int column = 0; column < kJobColumnCount; ++column)
      if (column != jcTaskNumber) {
        EXPECT_EQ(s.Cell(row, column), rows[row][column]) << row << "," << column;
      }
}

TEST(BatchFiles, UnusableRecordsAreNamedOnceAndRowsThereStayAsTheyWere) {
  fixtures::TempFolder dir;
  AppSession s;
  s.SelectPreset(101);
  s.AddFile(AppClip("a.avi"));
  s.form.jobList.SetSelected(0);  // a selected row follows the choosers: an import must not move them
  const std::vector<std::string> before = JobRow(s.form.Jobs[0]);
  const std::string missing = dir / "missing.avi";
  std::ofstream(dir / "jobs.json") << R"({"version": 1, "jobs": [
      {"input": ")" << AppClip("b.avi")
                                   << R"(", "preset": 200, "output_folder": ")" << s.form.OutputFolder
                                   << R"("},
      {"input": ")" << missing << R"(", "preset": 200, "output_folder": "/o"},
      {"input": "/x/unknown.avi", "preset": 99999, "output_folder": "/o"}]})";
  s.dialogs.fileAnswers.push_back(dir / "jobs.json");
  s.form.importJobsItem.Click();

  ASSERT_EQ(s.form.jobList.Count(), 2);
  EXPECT_EQ(JobRow(s.form.Jobs[0]), before);
  EXPECT_EQ(s.Cell(1, jcInputFile), AppClip("b.avi"));
  ASSERT_EQ(s.dialogs.informations.size(), 1u);
  const std::string& box = s.dialogs.informations.front();
  EXPECT_EQ(box.rfind("提示|", 0), 0u) << box;
  EXPECT_NE(box.find(missing), std::string::npos) << box;
  EXPECT_NE(box.find("/x/unknown.avi"), std::string::npos) << box;
  EXPECT_NE(box.find("/x/unknown.avi：未知的输出格式编号 99999"), std::string::npos) << box;
  EXPECT_TRUE(s.LogHas("/x/unknown.avi: unknown preset key 99999"));

  // A file that is no batch at all: one box, no rows.
  std::ofstream(dir / "bad.json") << "{";
  s.dialogs.fileAnswers.push_back(dir / "bad.json");
  s.form.importJobsItem.Click();
  EXPECT_EQ(s.form.jobList.Count(), 2);
  ASSERT_EQ(s.dialogs.informations.size(), 2u);
  EXPECT_NE(s.dialogs.informations[1].find("无法读取任务列表"), std::string::npos);
}

// The box names what could not be imported in Chinese, whatever the file's own words; a list longer
// than a box can show gives its first lines and how many more, and the whole list goes to the log.
TEST(BatchFiles, ReasonsAreChineseAndALongListFitsItsBox) {
  fixtures::TempFolder dir;
  AppSession s;
  const struct {
    std::string record;
    std::string said;
  } kinds[] = {
      {R"({"input": "/x/%.avi", "output_folder": "/o"})", "没有“preset”（输出格式编号）"},
      {R"({"input": "/x/%.avi", "preset": 101, "output_folder": "/o", "on_conflict": "ask"})",
       "“on_conflict”只能是“rename”或“overwrite”，不能是“ask”"},
      {R"({"input": "/x/%.avi\u0000.mp4", "preset": 101, "output_folder": "/o"})", "“input”中含有控制字符"},
      {R"({"input": "/x/%.avi", "preset": 101, "choices": {"size": "big"}, "output_folder": "/o"})",
       "选项“size”不是有效的位置"},
  };
  constexpr int kRecords = 10000;
  std::string text = R"({"version": 1, "jobs": [)";
  for (int i = 0; i < kRecords; ++i) {
    std::string record = kinds[i % 4].record;
    record.replace(record.find('%'), 1, std::to_string(i));
    text += (i ? ",\n" : "\n") + record;
  }
  std::ofstream(dir / "many.json") << text << "]}";
  s.dialogs.fileAnswers.push_back(dir / "many.json");
  s.form.importJobsItem.Click();

  EXPECT_EQ(s.form.jobList.Count(), 0);
  ASSERT_EQ(s.dialogs.informations.size(), 1u);
  const std::vector<std::string> lines = base::Split(s.dialogs.informations[0], '\n');
  ASSERT_EQ(lines.size(), 2 + kBoxListLines);  // the heading, the lines shown, the count
  EXPECT_EQ(lines.front(), "提示|下列文件无法添加：");
  for (size_t i = 0; i < kBoxListLines; ++i)
    EXPECT_EQ(lines[i + 1], "/x/" + std::to_string(i) + ".avi" + (i % 4 == 2 ? "\uFFFD.mp4" : "") + "：" +
                                kinds[i % 4].said);
  EXPECT_EQ(lines.back(),
            "……另有 " + std::to_string(kRecords - kBoxListLines) + " 项，完整的列表见日志窗口。");
  // The log has every one, and the file's own words.
  EXPECT_TRUE(s.LogHas("/x/9999.avi：选项“size”不是有效的位置"));
  EXPECT_TRUE(s.LogHas("/x/9996.avi: no \"preset\" number"));
}

TEST(BatchFiles, AnEmptyListHasNothingToExport) {
  AppSession s;
  s.form.exportJobsItem.Click();
  EXPECT_EQ(s.dialogs.informations, (std::vector<std::string>{"提示|任务列表是空的，没有可以导出的任务。"}));
  EXPECT_EQ(s.dialogs.titles, std::vector<std::string>{});  // no save dialog
}

}  // namespace
}  // namespace app
