// Runs as a user makes them: the command state through start, pause, resume, stop and the end, real
// conversions checked by probing their outputs, the progress columns, error boxes, the clash check at
// the start and the after-run action.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "../app_session.h"
#include "app/job_list_columns.h"
#include "app/output_naming.h"
#include "base/numbered_name.h"
#include "base/paths.h"
#include "engine/converter/media_converter.h"
#include "engine/records/options_records.h"
#include "fixtures/engine_clips.h"

namespace app {
namespace {

using testing::AppClip;
using testing::AppSession;

// Which commands are on: add, remove, rename, clear, start, stop, pause, resume, settings.
// Each row's 状态 column as the list shows it.
std::vector<std::string> States(const TMainWindowModel& AForm) {
  std::vector<std::string> states;
  const int column = JobListColumnIndex(TJobListColumnId::State);
  for (int row = 0; row < AForm.jobList.Count(); ++row) states.push_back(AForm.jobList.Cell(row, column));
  return states;
}

std::string CommandState(TMainWindowModel& AForm) {
  std::string state;
  for (const TCommandGroup* group :
       {&AForm.AddGroup, &AForm.RemoveGroup, &AForm.RenameGroup, &AForm.ClearGroup, &AForm.StartGroup,
        &AForm.StopGroup, &AForm.PauseGroup, &AForm.ResumeGroup, &AForm.SettingsGroup})
    state += group->Enabled() ? '1' : '0';
  return state;
}

TEST(Run, EmptyWindowOffersOnlyAddingAndTheSettings) {
  AppSession s;
  EXPECT_EQ(CommandState(s.form), "100000001");
  EXPECT_TRUE(s.form.pictureOverlay.Visible());
  EXPECT_TRUE(s.form.pauseButton.Visible());
  EXPECT_FALSE(s.form.resumeButton.Visible());
  for (const TControl* c : std::initializer_list<const TControl*>{
           &s.form.moveUpButton, &s.form.moveDownButton, &s.form.browseButton, &s.form.openFolderButton,
           &s.form.optionsButton, &s.form.skinButton, &s.form.helpItem, &s.form.webSiteItem,
           &s.form.aboutItem, &s.form.exitItem})
    EXPECT_TRUE(c->Enabled()) << c->Name();
}

TEST(Run, ConvertsEveryRowWithTwoAtOnceAndEndsWithTheAfterRunAction) {
  AppSession s;
  s.options.threadCountChooser.Select(1);  // "2"
  s.AddFiles({AppClip("b.avi"), AppClip("a.avi"), testing::AppAudioClip("song.mp3")});
  ASSERT_EQ(s.form.jobList.Count(), 3);
  // The song (last by name) becomes an MP3 audio job.
  s.form.jobList.SetSelected(2);
  s.SelectPreset(200);
  s.form.jobList.SetSelected(1);

  s.form.startButton.Click();
  EXPECT_EQ(CommandState(s.form), "000001100");
  EXPECT_EQ(s.form.Converter().TasksCount(), 3);
  ASSERT_TRUE(s.WaitForRunEnd());
  EXPECT_EQ(CommandState(s.form), "111110001");  // the list is the user's again
  EXPECT_EQ(States(s.form), (std::vector<std::string>{"完成", "完成", "完成"}));
  for (int row = 0; row < 3; ++row) {
    EXPECT_EQ(s.Cell(row, jcProgress), "100%") << row;
  }
  const std::string summary = "转换结束：完成 3 个。输出文件夹：" + s.form.OutputFolder;
  EXPECT_EQ(s.form.StatusText, summary);
  EXPECT_EQ(s.desktop.notifications, (std::vector<std::string>{"Vornel|" + summary}));
  const fixtures::ProbedMedia song = fixtures::ProbeMedia(s.OutputPath(2));
  EXPECT_EQ(song.video_streams, 0);
  EXPECT_EQ(song.audio_codec, "mp3");
  for (int row = 0; row < 2; ++row) {
    const fixtures::ProbedMedia video = fixtures::ProbeMedia(s.OutputPath(row));
    EXPECT_EQ(video.video_streams, 1) << row;
    EXPECT_NEAR(video.duration, 1.0, 0.2) << row;
  }
  EXPECT_EQ(s.desktop.folders, (std::vector<std::string>{s.form.OutputFolder}));
  EXPECT_TRUE(s.dialogs.warnings.empty());

  // More files join the finished list and a start converts only them.
  s.AddFile(AppClip("c.avi"));
  ASSERT_EQ(s.form.jobList.Count(), 4);
  EXPECT_EQ(States(s.form).back(), "等待");
  s.form.jobList.SetSelected(3);
  s.form.startButton.Click();
  EXPECT_EQ(s.form.Converter().TasksCount(), 1);
  ASSERT_TRUE(s.WaitForRunEnd());
  EXPECT_EQ(States(s.form), (std::vector<std::string>{"完成", "完成", "完成", "完成"}));
  EXPECT_TRUE(s.dialogs.questions.empty());  // no finished row was selected

  // After the list is cleared a new batch can begin.
  s.form.clearButton.Click();
  EXPECT_EQ(CommandState(s.form), "100000001");
  EXPECT_TRUE(s.form.pictureOverlay.Visible());
}

TEST(Run, PauseResumeStopAndStartAgain) {
  AppSession s;
  s.AddFile(AppClip("long.avi", 20.0));
  s.form.startButton.Click();
  s.form.pauseButton.Click();
  EXPECT_FALSE(s.form.pauseButton.Visible());
  EXPECT_TRUE(s.form.resumeButton.Visible());
  EXPECT_EQ(CommandState(s.form), "000001010");
  EXPECT_EQ(s.form.RunState(), TRunState::rsPaused);
  s.form.resumeItem.Click();  // the menu item swaps the toolbar pair too
  EXPECT_TRUE(s.form.pauseButton.Visible());
  EXPECT_FALSE(s.form.resumeButton.Visible());
  EXPECT_EQ(CommandState(s.form), "000001100");
  s.form.pauseItem.Click();
  s.form.stopButton.Click();
  // Stop: the window says at once that the run is stopping and the settings come back; the start
  // waits for the run's end.
  EXPECT_EQ(s.form.WindowCaption(), "Vornel - 正在停止…");
  EXPECT_NE(s.form.StatusText.find("正在停止"), std::string::npos) << s.form.StatusText;
  EXPECT_FALSE(s.form.startButton.Enabled());
  EXPECT_EQ(CommandState(s.form), "000000001");
  ASSERT_TRUE(s.WaitForRunEnd());
  EXPECT_EQ(CommandState(s.form), "111110001");
  EXPECT_NE(s.Cell(0, jcProgress), "100%");
  EXPECT_EQ(States(s.form), (std::vector<std::string>{"已停止"}));
  EXPECT_FALSE(s.form.resumeButton.Enabled());
  EXPECT_TRUE(s.form.resumeButton.Visible());  // the pair keeps the member last shown
  EXPECT_EQ(s.desktop.folders.size(), 1u);     // the after-run action follows a stop too
  // A stopped output is a valid file under a name that says it is unfinished; the finished name stays
  // free, and the start converts the stopped row again from the beginning.
  const std::string finished = s.form.OutputFolder + "/" + s.form.Jobs[0].OutputName;
  const std::string unfinished = UnfinishedName(finished);
  EXPECT_EQ(s.OutputPath(0), unfinished);
  EXPECT_EQ(fixtures::ProbeMedia(unfinished).video_streams, 1);
  EXPECT_FALSE(std::filesystem::exists(finished));
  EXPECT_TRUE(s.LogHas("已停止，未完成的输出保存为 " + unfinished));
  EXPECT_NE(s.form.StatusText.find("已停止 1 个"), std::string::npos) << s.form.StatusText;
  s.options.doNothingChoice.Click();
  s.form.startButton.Click();
  // The next run shows the pause button again, not the last run's greyed resume.
  EXPECT_TRUE(s.form.pauseButton.Visible());
  EXPECT_FALSE(s.form.resumeButton.Visible());
  EXPECT_EQ(CommandState(s.form), "000001100");
  ASSERT_TRUE(s.WaitForRunEnd());
  EXPECT_EQ(s.Cell(0, jcProgress), "100%");
  EXPECT_EQ(s.OutputPath(0), finished);
  EXPECT_NEAR(fixtures::ProbeMedia(finished).duration, 20.0, 0.5);
  EXPECT_EQ(s.desktop.folders.size(), 1u);
}

TEST(Run, TheRowMenuStopsOneJobWhileTheOthersGoOn) {
  AppSession s;
  s.AddFiles({AppClip("long.avi", 20.0), AppClip("a.avi"), AppClip("b.avi")});
  ASSERT_EQ(s.form.jobList.Count(), 3);
  // One job at a time: the long one first, so the others are still waiting when the menu stops them.
  for (int row = 0; row < 3; ++row)
    if (s.Cell(row, jcInputFile).find("long") != std::string::npos) s.form.jobList.SetSelected(row);
  while (s.form.jobList.Selected() > 0) s.form.MoveJobUp();
  ASSERT_NE(s.Cell(0, jcInputFile).find("long"), std::string::npos);
  EXPECT_FALSE(s.form.stopJobItem.Enabled());  // only during a run
  const int waitingRow = 1;
  s.form.startButton.Click();
  // Paused at once, so the long job cannot end before it is stopped; a paused job stops too.
  s.form.pauseButton.Click();
  s.form.jobList.SetSelected(waitingRow);
  EXPECT_TRUE(s.form.stopJobItem.Enabled());  // a waiting job
  EXPECT_TRUE(s.form.stopJobItem.Click());
  EXPECT_FALSE(s.form.stopJobItem.Enabled());  // asked already
  s.form.jobList.SetSelected(0);
  EXPECT_TRUE(s.form.stopJobItem.Enabled());  // the converting job
  EXPECT_TRUE(s.form.stopJobItem.Click());
  s.form.resumeButton.Click();  // the last job starts halted in the paused run
  ASSERT_TRUE(s.WaitForRunEnd());

  // The run ended as a run ends, with its after-run action; the stopped jobs read as stopped ones do.
  EXPECT_FALSE(s.form.stopJobItem.Enabled());
  EXPECT_EQ(s.desktop.folders.size(), 1u);
  EXPECT_TRUE(s.dialogs.warnings.empty());
  EXPECT_NE(s.Cell(0, jcProgress), "100%");
  EXPECT_NE(s.Cell(waitingRow, jcProgress), "100%");
  EXPECT_EQ(s.Cell(2, jcProgress), "100%");
  // The stopped row says so, not a frozen percentage; the one that never started still waits.
  EXPECT_EQ(States(s.form), (std::vector<std::string>{"已停止", "等待", "完成"}));
  const fixtures::ProbedMedia stopped = fixtures::ProbeMedia(s.OutputPath(0));
  EXPECT_EQ(stopped.video_streams, 1);
  EXPECT_LT(stopped.duration, 19.0);
  EXPECT_FALSE(std::filesystem::exists(s.OutputPath(waitingRow)));
  EXPECT_FALSE(std::filesystem::exists(s.OutputPath(waitingRow) + ".part"));
  EXPECT_NEAR(fixtures::ProbeMedia(s.OutputPath(2)).duration, 1.0, 0.2);
  // As the journal keeps them: a job stopped before it showed any progress still waits (the paused
  // long job may or may not have reported some).
  EXPECT_EQ(s.form.Jobs[waitingRow].State, TJobState::jsWaiting);
  EXPECT_EQ(s.form.Jobs[2].State, TJobState::jsFinished);
}

TEST(Run, ProgressColumns) {
  AppSession s;
  s.AddFile(AppClip("clip.avi"));
  struct Case {
    int64_t current, total, size;
    int fps;
    const char* progress;
    const char* time;
  } cases[] = {
      {5400000000, 7200000000, 1572864, 25, "75%", "01:30:00"},
      {3000000, 0, 0, 0, "N/A", "00:00:03"},                // no total: "N/A" while the time still moves
      {8000000, 4000000, 12345678, 0, "200%", "00:00:08"},  // not limited to 100
  };
  for (const Case& c : cases) {
    engine::TProgressInfo info;
    info.CurrentDuration = c.current;
    info.TotalDuration = c.total;
    info.CurrentSize = c.size;
    info.FPS = c.fps;
    s.form.JobProgress(0, info);
    EXPECT_EQ(s.Cell(0, jcProgress), c.progress);
    EXPECT_EQ(s.Cell(0, jcCurrentTime), c.time);
    EXPECT_EQ(s.Cell(0, jcCurrentSize), MegabyteText(c.size));
  }
  EXPECT_EQ(s.Cell(0, jcFPS), "25");               // kept while no positive rate is reported
  s.form.JobProgress(5, engine::TProgressInfo{});  // no such row: nothing happens
}

TEST(Run, AFailingJobSaysWhyOnItsRowAndCanBeConvertedAgain) {
  AppSession s;
  s.options.doNothingChoice.Click();
  s.AddFiles({AppClip("a.avi"), AppClip("b.avi")});
  ASSERT_EQ(s.form.jobList.Count(), 2);
  // The second job asks for an encoder there is none of: its output cannot be set up.
  SetJobCell(s.form, 1, jcVideoCodec, "no_such_encoder");
  s.form.startButton.Click();
  ASSERT_TRUE(s.WaitForRunEnd());
  // No box per job: the row says it failed, its hint why, the log and the status line too.
  EXPECT_TRUE(s.dialogs.warnings.empty());
  EXPECT_EQ(States(s.form), (std::vector<std::string>{"完成", "失败"}));
  const int stateColumn = JobListColumnIndex(TJobListColumnId::State);
  // The hint speaks Chinese; the log keeps the engine's own words. Both name the encoder.
  EXPECT_EQ(s.form.jobList.CellHint(1, stateColumn), "没有名为“no_such_encoder”的编码器");
  EXPECT_EQ(s.form.jobList.CellHint(0, stateColumn), "");
  EXPECT_TRUE(s.LogHas(base::ExtractFileName(s.form.Jobs[1].InputFile) + ": 失败："));
  EXPECT_TRUE(s.LogHas("Unknown encoder 'no_such_encoder'"));
  EXPECT_NE(s.form.StatusText.find("完成 1 个，失败 1 个"), std::string::npos) << s.form.StatusText;
  EXPECT_EQ(s.form.Jobs[1].State, TJobState::jsFailed);

  // Mended, the failed row waits again; 开始 converts it alone.
  SetJobCell(s.form, 1, jcVideoCodec, s.form.Jobs[0].Settings.VideoCodec);
  s.form.startButton.Click();
  EXPECT_EQ(s.form.Converter().TasksCount(), 1);
  ASSERT_TRUE(s.WaitForRunEnd());
  EXPECT_EQ(States(s.form), (std::vector<std::string>{"完成", "完成"}));
  EXPECT_EQ(s.form.jobList.CellHint(1, stateColumn), "");
}

// A finished row converts again only when the user asks: selected with 开始 after a question, or with
// the row menu's 重新转换.
TEST(Run, FinishedRowsConvertAgainOnlyWhenAsked) {
  const struct {
    const char* how;
    bool useRetry;
    bool answer;
    int questions, tasks;
  } cases[] = {
      {"开始, yes", false, true, 1, 1},
      {"开始, no", false, false, 1, 0},
      {"重新转换", true, false, 0, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    AppSession s;
    s.options.doNothingChoice.Click();
    s.AddFile(AppClip("a.avi"));
    s.form.startButton.Click();
    ASSERT_TRUE(s.WaitForRunEnd());
    const std::string output = s.OutputPath(0);
    std::filesystem::remove(output);
    s.form.jobList.SetSelected(0);
    s.dialogs.questionAnswer = c.answer;
    EXPECT_TRUE(s.form.retryItem.Enabled());
    (c.useRetry ? static_cast<TButton&>(s.form.retryItem) : s.form.startButton).Click();
    EXPECT_EQ(static_cast<int>(s.dialogs.questions.size()), c.questions);
    if (c.tasks == 0) {
      EXPECT_EQ(s.form.RunState(), TRunState::rsEnded);
      EXPECT_EQ(States(s.form), (std::vector<std::string>{"完成"}));
      continue;
    }
    EXPECT_EQ(s.form.Converter().TasksCount(), c.tasks);
    EXPECT_FALSE(s.form.retryItem.Enabled());  // not during a run
    ASSERT_TRUE(s.WaitForRunEnd());
    EXPECT_EQ(fixtures::ProbeMedia(output).video_streams, 1);
  }
  // Nothing left to convert and nothing selected: said, nothing runs.
  AppSession s;
  s.AddFile(AppClip("a.avi"));
  s.form.startButton.Click();
  ASSERT_TRUE(s.WaitForRunEnd());
  s.form.jobList.SetSelected(-1);
  s.form.startButton.Click();
  EXPECT_EQ(s.form.RunState(), TRunState::rsEnded);
  ASSERT_EQ(s.dialogs.informations.size(), 1u);
  EXPECT_NE(s.dialogs.informations[0].find("都已转换完成"), std::string::npos);
}

// A missing output folder is made (asked first outside the home) or, when it cannot be, one message
// says why in Chinese and the rows fail with that reason.
TEST(Run, AMissingOutputFolder) {
  const struct {
    const char* what;
    const char* folder;  // under the test's folder; "home" is the user's home
    bool answer;
    int questions;
    bool made;
    const char* state;
  } cases[] = {
      {"inside the home", "home/新的/输出", false, 0, true, "完成"},
      {"elsewhere, made", "elsewhere/输出", true, 1, true, "完成"},
      {"elsewhere, declined", "elsewhere/输出", false, 1, false, "等待"},
      {"a file in the way", "a_file/输出", true, 1, false, "失败"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    AppSession s;
    s.options.doNothingChoice.Click();
    s.dir.write("a_file", "not a folder");
    s.AddFiles({AppClip("a.avi"), AppClip("b.avi")});
    s.form.OutputFolder = s.dir / c.folder;
    s.dialogs.questionAnswer = c.answer;
    s.form.startButton.Click();
    EXPECT_EQ(static_cast<int>(s.dialogs.questions.size()), c.questions);
    EXPECT_EQ(base::DirectoryExists(s.form.OutputFolder), c.made);
    if (c.made) {
      ASSERT_TRUE(s.WaitForRunEnd());
    }
    EXPECT_EQ(States(s.form), (std::vector<std::string>{c.state, c.state}));
    if (std::string(c.state) != "失败") {
      EXPECT_TRUE(s.dialogs.warnings.empty());
      continue;
    }
    EXPECT_EQ(s.form.RunState(), TRunState::rsIdle);
    ASSERT_EQ(s.dialogs.warnings.size(), 1u);  // one message, not one per job
    EXPECT_NE(s.dialogs.warnings[0].find("路径中有一个同名的文件"), std::string::npos)
        << s.dialogs.warnings[0];
    EXPECT_EQ(s.form.jobList.CellHint(1, JobListColumnIndex(TJobListColumnId::State)),
              "无法建立输出文件夹：路径中有一个同名的文件，不是文件夹");
  }
}

// Two jobs at once: each library line of a conversion names its job's file; a damaged input that
// converts all the same says so on its row, a clean one says nothing.
TEST(Run, LogLinesNameTheirJobAndADamagedInputWarnsOnItsRow) {
  AppSession s;
  s.options.threadCountChooser.Select(1);  // "2"
  const std::string clean = AppClip("clean.avi", 3.0);
  const std::string damaged = fixtures::DamagedClip(fixtures::TDamage::dmCorruptMiddle);
  s.AddFiles({clean, damaged});
  ASSERT_EQ(s.form.jobList.Count(), 2);
  const size_t logBefore = s.form.LogLines.size();
  s.form.startButton.Click();
  ASSERT_TRUE(s.WaitForRunEnd());
  for (const TJob& job : s.form.Jobs) {
    SCOPED_TRACE(job.InputFile);
    const bool isDamaged = job.InputFile == damaged;
    EXPECT_EQ(job.State, TJobState::jsFinished);
    EXPECT_EQ(job.Warning.empty(), !isDamaged) << job.Warning;
    const int row = static_cast<int>(&job - s.form.Jobs.data());
    EXPECT_EQ(s.form.jobList.Cell(row, s.form.jobList.ColumnCount() - 1), job.Warning);  // 提示
  }
  // The damaged job's decoder complained, and its lines carry its name.
  const std::string named = "[" + base::ExtractFileName(damaged) + "] #";
  const auto lines =
      std::vector<std::string>(s.form.LogLines.begin() + static_cast<long>(logBefore), s.form.LogLines.end());
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                          [&](const std::string& ALine) { return ALine.rfind(named, 0) == 0; }));
}

TEST(Run, AMissingInputAbandonsTheStart) {
  AppSession s;
  fixtures::TempFolder folder;
  std::filesystem::copy_file(AppClip("a.avi"), folder / "a.avi");
  s.AddFile(folder / "a.avi");
  std::filesystem::remove(folder / "a.avi");
  s.form.startButton.Click();
  ASSERT_EQ(s.dialogs.warnings.size(), 1u);
  EXPECT_NE(s.dialogs.warnings[0].find("第 1 个任务"), std::string::npos);
  EXPECT_EQ(s.form.RunState(), TRunState::rsIdle);
  EXPECT_EQ(CommandState(s.form), "111110001");
}

TEST(Run, TwoJobsNeverWriteOneFileNorOverAnInput) {
  for (const bool overwrite : {false, true}) {
    AppSession s;
    s.options.doNothingChoice.Click();
    const std::string input = s.dir.write("home/Vornel视频软件/输出/in.avi", "");
    std::filesystem::copy_file(AppClip("a.avi"), input, std::filesystem::copy_options::overwrite_existing);
    s.AddFiles({AppClip("b.avi"), AppClip("a.avi"), input});
    ASSERT_EQ(s.form.jobList.Count(), 3);
    // Renames make two jobs share a name, and one writes over its own input.
    for (int row = 0; row < 3; ++row) {
      s.form.jobList.SetSelected(row);
      s.form.JobListDoubleClick();
      s.form.renameEdit.SetText(row == 0 ? "in" : "same");
      s.form.CommitRename();
    }
    if (overwrite) s.options.overwriteChoice.Click();
    s.form.startButton.Click();
    if (overwrite) {
      ASSERT_EQ(s.dialogs.informations.size(), 1u);  // the first row over an input, the third over the second
      EXPECT_NE(s.dialogs.informations.back().find("第 1 行、第 3 行"), std::string::npos)
          << s.dialogs.informations.back();
      EXPECT_EQ(s.form.RunState(), TRunState::rsIdle);
      continue;
    }
    EXPECT_EQ(s.Cell(0, jcOutputFile), "in_1.avi");
    EXPECT_EQ(s.Cell(1, jcOutputFile), "same.avi");
    EXPECT_EQ(s.Cell(2, jcOutputFile), "same_1.avi");
    ASSERT_TRUE(s.WaitForRunEnd());
    for (int row = 0; row < 3; ++row) EXPECT_EQ(s.Cell(row, jcProgress), "100%") << row;
    EXPECT_EQ(fixtures::ProbeMedia(input).video_streams, 1);  // the input is intact
  }
}

// Without the overwrite choice a run never replaces a file another program put under a job's name after
// the job was named: the job takes the next free name, the row and the log say so, and a later run
// converts the row again over its own output, still leaving the other file alone.
TEST(Run, AnotherProgramsFileUnderAJobsNameIsNeverReplaced) {
  AppSession s;
  s.options.doNothingChoice.Click();
  s.AddFile(AppClip("a.avi"));
  ASSERT_EQ(s.form.jobList.Count(), 1);
  const std::string theirs = s.OutputPath(0);
  const std::string kTheirs = "another program's whole file";
  std::ofstream(theirs) << kTheirs;
  const std::string ours = base::NumberedFileName(theirs, 1);
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    (run == 0 ? static_cast<TButton&>(s.form.startButton) : s.form.retryItem).Click();
    ASSERT_TRUE(s.WaitForRunEnd());
    EXPECT_EQ(s.Cell(0, jcProgress), "100%");
    std::ifstream in(theirs);
    EXPECT_TRUE(std::string(std::istreambuf_iterator<char>(in), {}) == kTheirs) << "their file was replaced";
    EXPECT_EQ(s.OutputPath(0), ours);
    EXPECT_EQ(fixtures::ProbeMedia(ours).video_streams, 1);
    EXPECT_FALSE(std::filesystem::exists(base::NumberedFileName(theirs, 2)));
  }
  EXPECT_TRUE(s.LogHas("that name was taken meanwhile; the output is saved as " + ours));
}

TEST(Run, AJobsPartFileIsNeverAnInputOfTheRun) {
  for (const bool overwrite : {false, true}) {
    AppSession s;
    s.options.doNothingChoice.Click();
    // An input that looks like an unfinished output, in the output folder, and a job that would write
    // that very part file while it converts.
    const std::string input = s.dir.write("home/Vornel视频软件/输出/x.avi.part", "");
    std::filesystem::copy_file(AppClip("a.avi"), input, std::filesystem::copy_options::overwrite_existing);
    s.AddFiles({input});
    ASSERT_EQ(s.form.jobList.Count(), 1);
    s.form.jobList.SetSelected(0);
    s.form.JobListDoubleClick();
    s.form.renameEdit.SetText("x");
    s.form.CommitRename();
    ASSERT_EQ(s.Cell(0, jcOutputFile), "x.avi");
    if (overwrite) s.options.overwriteChoice.Click();
    s.form.startButton.Click();
    if (overwrite) {
      EXPECT_EQ(s.dialogs.informations.size(), 1u);
      EXPECT_EQ(s.form.RunState(), TRunState::rsIdle);
    } else {
      EXPECT_EQ(s.Cell(0, jcOutputFile), "x_1.avi");
      ASSERT_TRUE(s.WaitForRunEnd());
      EXPECT_EQ(s.Cell(0, jcProgress), "100%");
    }
    EXPECT_EQ(fixtures::ProbeMedia(input).video_streams, 1);  // the input is intact
  }
}

// A job whose preset changed converts with the new preset alone: a size, rate or sound setting the new one
// leaves to the source is not the old preset's.
TEST(Run, AJobConvertsWithItsPresetAloneAfterAPresetChange) {
  AppSession s;
  s.SelectPreset(400);  // iPod: 320*240, 96 kbps AAC at 32000 Hz
  s.AddFile(AppClip("clip.avi"));
  s.form.jobList.SetSelected(0);
  s.SelectPreset(2900);  // 通用 MP4: the source's size, rate and sample rate
  s.form.startButton.Click();
  ASSERT_TRUE(s.WaitForRunEnd());
  const engine::TOutputOptions& record = s.form.Jobs[0].OutputRecord;
  EXPECT_EQ(record.FrameSize, "");
  EXPECT_EQ(record.FrameRate, "");
  EXPECT_EQ(record.AudioSampleRate, -1);
  const fixtures::ProbedMedia output = fixtures::ProbeMedia(s.OutputPath(0));
  EXPECT_EQ(output.width, 160);
  EXPECT_EQ(output.height, 120);
  EXPECT_EQ(output.sample_rate, 44100);
}

TEST(Run, AfterRunActionIsReadAtTheEnd) {
  struct Case {
    const char* name;
    TAfterRunAction choice;
    bool powerAllowed;
    int folders, powerRequests, sounds, warnings;
  } cases[] = {
      {"open folder", TAfterRunAction::OpenFolder, true, 1, 0, 0, 0},
      {"power off", TAfterRunAction::PowerOff, true, 0, 1, 0, 0},
      {"power off refused", TAfterRunAction::PowerOff, false, 0, 1, 0, 1},
      {"sound", TAfterRunAction::PlaySound, true, 0, 0, 1, 0},
      {"nothing", TAfterRunAction::Nothing, true, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    AppSession s;
    std::filesystem::create_directory(s.dir / "sounds");
    s.dir.write("sounds/ring001.wav", "RIFF");
    s.power.allow = c.powerAllowed;
    s.AddFile(AppClip("a.avi"));
    s.options.openFolderChoice.Click();
    s.form.startButton.Click();
    s.options.Choice(c.choice).Click();  // changed during the run, and the dialog cancelled
    s.options.cancelButton.Click();
    ASSERT_TRUE(s.WaitForRunEnd()) << c.name;
    EXPECT_EQ(static_cast<int>(s.desktop.folders.size()), c.folders) << c.name;
    EXPECT_EQ(s.power.requests, c.powerRequests) << c.name;
    EXPECT_EQ(static_cast<int>(s.sound.played.size()), c.sounds) << c.name;
    EXPECT_EQ(static_cast<int>(s.dialogs.warnings.size()), c.warnings) << c.name;
  }
}

TEST(Run, ClosingDuringARunAsksFirst) {
  const struct {
    const char* what;
    bool ask;     // the close button, not a stop signal
    bool answer;  // 停止并退出
    bool closes;
  } cases[] = {
      {"继续转换", true, false, false},
      {"停止并退出", true, true, true},
      {"a stop signal", false, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    AppSession s;
    EXPECT_TRUE(s.form.ConfirmClose());  // nothing runs: no question
    s.AddFile(AppClip("long.avi", 20.0));
    s.form.startButton.Click();
    s.dialogs.questionAnswer = c.answer;
    EXPECT_EQ(s.form.ConfirmClose(c.ask), c.closes);
    ASSERT_EQ(s.dialogs.confirmations.size(), c.ask ? 1u : 0u);
    if (c.ask) {
      EXPECT_EQ(s.dialogs.confirmations[0].substr(s.dialogs.confirmations[0].rfind("|停止并退出")),
                "|停止并退出|继续转换");
    }
    if (!c.closes) {
      EXPECT_EQ(s.form.RunState(), TRunState::rsRunning);
      EXPECT_NE(s.form.WindowCaption(), "Vornel - 正在停止…");
      continue;
    }
    EXPECT_EQ(s.form.WindowCaption(), "Vornel - 正在停止…");
    s.form.Close();
    const std::vector<std::string> before = JobRow(s.form.Jobs[0]);
    base::MainThread::processPending();
    EXPECT_EQ(JobRow(s.form.Jobs[0]), before);  // no handler runs after the close
    EXPECT_TRUE(s.dialogs.warnings.empty());
    EXPECT_TRUE(s.desktop.folders.empty());
  }
}

TEST(Run, LogLinesCarryThreadAndLevel) {
  AppSession s;
  s.form.FFLoggerLog(4242, 3, "something failed");
  EXPECT_EQ(s.form.LogLines.back(), "#4242.3: something failed");
}

}  // namespace
}  // namespace app
