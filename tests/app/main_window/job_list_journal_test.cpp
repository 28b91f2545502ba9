// The job list's journal as a user meets it: after a crash the next start offers the list back (inputs
// probed again, missing ones named in one message), after a normal close nothing is asked, and a
// damaged journal is passed over with a log line.
#include <gtest/gtest.h>

#include <filesystem>

#include "../app_session.h"
#include "app/job_journal.h"
#include "base/paths.h"
#include "fixtures/engine_clips.h"
#include "fixtures/temp_folder.h"

namespace app {
namespace {

using testing::AppClip;
using testing::AppSession;

constexpr const char* kQuestion = "提示|上次的任务列表没有正常结束，是否恢复？";

// What a crash leaves behind: the journal as it stood, without the close that would remove it.
std::string JournalLeftBy(AppSession& AOld) {
  EXPECT_TRUE(base::FileExists(AOld.journal));
  return fixtures::TempFolder::read(AOld.journal);
}

void Crashed(AppSession& ANew, const std::string& AJournal) {
  std::filesystem::create_directories(std::filesystem::path(ANew.journal).parent_path());
  std::ofstream(ANew.journal, std::ios::binary) << AJournal;
}

TEST(Journal, AfterAnUncleanEndTheListIsRestored) {
  fixtures::TempFolder inputs;
  const std::string gone = inputs / "gone.avi";
  std::filesystem::copy_file(AppClip("a.avi"), gone);
  std::string journal;
  std::vector<std::vector<std::string>> rowsBefore;
  {
    AppSession old;
    old.options.threadCountChooser.Select(1);  // "2"
    old.AddFiles({AppClip("a.avi"), gone, AppClip("b.avi")});
    old.form.jobList.SetSelected(0);
    old.form.renameButton.Click();
    old.form.renameEdit.SetText("renamed");
    old.form.CommitRename();
    old.form.startButton.Click();
    ASSERT_TRUE(old.WaitForRunEnd());
    old.form.jobList.SetSelected(2);
    old.SelectPreset(200);  // a change after the run: the row's settings are journalled again
    for (int row = 0; row < old.form.jobList.Count(); ++row)
      rowsBefore.push_back(JobRow(old.form.Jobs[static_cast<size_t>(row)]));
    journal = JournalLeftBy(old);
  }
  std::filesystem::remove(gone);

  AppSession s;
  Crashed(s, journal);
  s.dialogs.questionAnswer = true;
  s.form.RestoreJobJournal();
  EXPECT_EQ(s.dialogs.questions, (std::vector<std::string>{kQuestion}));
  EXPECT_EQ(s.dialogs.informations,
            (std::vector<std::string>{"提示|下列任务的输入文件已不存在或无法打开，没有恢复：\n" + gone}));
  ASSERT_EQ(s.form.jobList.Count(), 2);
  // Every column as it was, but for the task numbers of the new check tasks.
  const std::vector<std::vector<std::string>> kept = {rowsBefore[0], rowsBefore[2]};
  for (int row = 0; row < 2; ++row)
    for (int column = 0; column < kJobColumnCount; ++column)
      if (column != jcTaskNumber) {
        EXPECT_EQ(s.Cell(row, column), kept[row][column]) << row << "," << column;
      }
  EXPECT_EQ(s.Cell(0, jcTaskNumber), "1");
  EXPECT_EQ(s.Cell(1, jcTaskNumber), "2");
  EXPECT_EQ(s.Cell(0, jcProgress), "100%");  // finished, as a finished row shows it
  EXPECT_EQ(s.form.Jobs[0].State, TJobState::jsFinished);
  EXPECT_TRUE(s.form.startButton.Enabled());

  // The restored jobs run as they were set: a run converts every row again, as it always has.
  std::vector<std::string> captions;
  s.form.CaptionChanged.Connect([&](const std::string& ACaption) { captions.push_back(ACaption); });
  s.form.startButton.Click();
  ASSERT_TRUE(s.WaitForRunEnd());
  EXPECT_TRUE(s.dialogs.warnings.empty());
  EXPECT_TRUE(s.Cell(0, jcOutputFile).starts_with("renamed.")) << s.Cell(0, jcOutputFile);
  EXPECT_EQ(fixtures::ProbeMedia(s.OutputPath(0)).video_streams, 1);
  EXPECT_EQ(fixtures::ProbeMedia(s.OutputPath(1)).audio_codec, "mp3");
  ASSERT_FALSE(captions.empty());
  EXPECT_EQ(captions.front().rfind("Vornel - 0%", 0), 0u) << captions.front();
  EXPECT_EQ(s.form.WindowCaption(), "Vornel");

  // The journal follows the list: both rows finished now.
  std::vector<TJob> rows;
  std::string error;
  ASSERT_EQ(ReadJobJournal(s.journal, rows, error), TJournalRead::jrRead);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[1].State, TJobState::jsFinished);
  s.form.Close();
  EXPECT_FALSE(base::FileExists(s.journal));
}

// A journal an earlier version left behind (one row of texts per job) restores as it was: each job's
// state, output name, preset, choices, settings and progress, and records built from them.
TEST(Journal, AJournalOfTheFirstFormatRestores) {
  fixtures::TempFolder inputs;
  std::string journal = fixtures::TempFolder::read(VORNEL_APP_TEST_DATA "/joblist_v1.journal");
  for (const char* name : {"a.avi", "b.avi", "c.avi"})
    std::filesystem::copy_file(AppClip(name), inputs / name);
  const std::string written = "/tmp/vornel-v1-journal/";
  for (size_t at = journal.find(written); at != std::string::npos; at = journal.find(written, at))
    journal.replace(at, written.size(), inputs / "");
  std::vector<TJob> stored;
  std::string error;
  ASSERT_TRUE(ParseJobJournal(journal, stored, error)) << error;

  AppSession s(journal, true);
  EXPECT_EQ(s.dialogs.informations, std::vector<std::string>{});
  ASSERT_EQ(s.form.Jobs.size(), 3u);
  const TJobState states[] = {TJobState::jsFinished, TJobState::jsStopped, TJobState::jsFailed};
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const TJob& job = s.form.Jobs[i];
    EXPECT_EQ(job.State, states[i]);
    EXPECT_EQ(job.InputFile, stored[i].InputFile);
    EXPECT_EQ(job.OutputName, stored[i].OutputName);
    EXPECT_EQ(job.PresetNumber, stored[i].PresetNumber);
    EXPECT_EQ(job.OptionIndexes, stored[i].OptionIndexes);
    EXPECT_EQ(job.Settings, stored[i].Settings);
    EXPECT_EQ(job.Progress, stored[i].Progress);
    EXPECT_EQ(job.Task, static_cast<int>(i));  // the new session's check tasks
    EXPECT_EQ(job.OutputRecord.FileName, s.form.OutputFolder + "/" + stored[i].OutputName);
  }
  EXPECT_EQ(s.form.Jobs[0].OutputRecord.AudioCodec, "libmp3lame");
  EXPECT_TRUE(s.form.Jobs[0].OutputRecord.DisableVideo);
  EXPECT_EQ(s.form.Jobs[1].OutputRecord.VideoQuality, 26);
  EXPECT_EQ(s.form.Jobs[2].OutputRecord.VideoQuality, 22);
  EXPECT_EQ(s.form.Jobs[2].OutputRecord.VideoCodec, "libx265");
  // The journal is rewritten in the present form at once.
  EXPECT_TRUE(fixtures::TempFolder::read(s.journal).starts_with("Vornel job journal 2\n"));
}

TEST(Journal, TheStartSequenceAsksBeforeItWritesTheList) {
  std::string journal;
  {
    AppSession old;
    old.AddFiles({AppClip("a.avi"), AppClip("b.avi"), AppClip("c.avi")});
    journal = JournalLeftBy(old);
  }
  // The window's creation selects a category and a preset before the question: that must not replace
  // the journal with the still empty list.
  AppSession s(journal, true);
  EXPECT_EQ(s.dialogs.questions, (std::vector<std::string>{kQuestion}));
  EXPECT_EQ(s.form.jobList.Count(), 3);
}

// Every preset's row restores: the journal keeps what each chooser held (x264 presets among them).
TEST(Journal, RowsOfEveryCategoryRestore) {
  std::string journal;
  int rows = 0;
  {
    AppSession old;
    for (int category = 0; category < old.form.categoryChooser.Count(); ++category) {
      old.AddFile(AppClip("a.avi"));
      old.form.jobList.SetSelected(old.form.jobList.Count() - 1);
      old.form.categoryChooser.SetItemIndex(category);
      old.form.presetChooser.SetItemIndex(old.form.presetChooser.Count() > 1 ? 1 : 0);
    }
    rows = old.form.jobList.Count();
    journal = JournalLeftBy(old);
  }
  AppSession s(journal, true);
  EXPECT_EQ(s.dialogs.informations, std::vector<std::string>{});
  EXPECT_EQ(s.form.jobList.Count(), rows);
  for (const std::string& line : s.form.LogLines)
    EXPECT_EQ(line.find("are damaged"), std::string::npos) << line;
}

// A quality level restores as the level; a row as earlier versions wrote it restores as it always did.
TEST(Journal, QualityLevelsAndRowsOfEarlierVersionsRestore) {
  const std::string clip = AppClip("a.avi");
  std::string journal;
  {
    AppSession old;
    old.AddFile(clip);
    old.form.jobList.SetSelected(0);
    old.SelectPreset(2901);
    old.form.videoBitrateChooser.Select(0);  // "高质量 CRF 22"
    journal = JournalLeftBy(old);
  }
  // The columns of a row for preset 101 as a version before quality levels saved it.
  std::vector<std::string> earlier(kJobColumnCount);
  const std::pair<TJobColumn, const char*> cells[] = {
      {jcOutputFile, "a.mp4"},    {jcPresetNumber, "101"},      {jcOptionIndexes, "000310100904"},
      {jcVideoCodec, "mpeg4"},    {jcAudioCodec, "libmp3lame"}, {jcAudioChannels, "2"},
      {jcFileExt, ".mp4"},        {jcVideoBitrate, "768000"},   {jcFrameRate, "25"},
      {jcAudioBitrate, "128000"}, {jcSampleRate, "44100"},      {jcDisableVideo, "False"}};
  earlier[jcInputFile] = clip;
  for (const auto& [column, text] : cells) earlier[column] = text;
  std::vector<TJob> rows;
  std::string error;
  ASSERT_TRUE(ParseJobJournal(journal, rows, error)) << error;
  rows.push_back(JobFromRow(earlier));

  AppSession s(FormatJobJournal(rows), true);
  ASSERT_EQ(s.form.jobList.Count(), 2);
  EXPECT_EQ(s.Cell(0, jcVideoBitrate), "CRF 22");
  EXPECT_EQ(s.form.Jobs[0].OutputRecord.VideoQuality, 22);
  EXPECT_EQ(s.form.Jobs[0].OutputRecord.VideoBitrate, -1);
  EXPECT_EQ(s.form.Jobs[0].OutputRecord.VideoCodec, "libx265");
  EXPECT_EQ(s.form.Jobs[1].OutputRecord.VideoQuality, -1);
  EXPECT_EQ(s.form.Jobs[1].OutputRecord.VideoBitrate, 768000);
  EXPECT_EQ(s.form.Jobs[1].OutputRecord.VideoCodec, "mpeg4");
  // Selecting the restored row puts its level back into the chooser.
  s.form.jobList.SetSelected(0);
  EXPECT_EQ(s.form.CurrentPresetKey(), 2901);
  EXPECT_EQ(s.form.videoBitrateChooser.Text(), "高质量 CRF 22");
}

TEST(Journal, ANormalCloseLeavesNothingToAsk) {
  std::string journal;
  {
    AppSession old;
    old.AddFile(AppClip("a.avi"));
    EXPECT_TRUE(base::FileExists(old.journal));
    old.form.Close();
    EXPECT_FALSE(base::FileExists(old.journal));
  }
  AppSession s;
  s.form.RestoreJobJournal();
  EXPECT_TRUE(s.dialogs.questions.empty());
  EXPECT_EQ(s.form.jobList.Count(), 0);
}

TEST(Journal, ADeclinedOrDamagedJournalIsDroppedWithoutAQuestionOrALostList) {
  std::string journal;
  {
    AppSession old;
    old.AddFile(AppClip("a.avi"));
    journal = JournalLeftBy(old);
  }
  {
    AppSession s;
    Crashed(s, journal);
    s.dialogs.questionAnswer = false;
    s.form.RestoreJobJournal();
    EXPECT_EQ(s.dialogs.questions.size(), 1u);
    EXPECT_EQ(s.form.jobList.Count(), 0);
    EXPECT_FALSE(base::FileExists(s.journal));
  }
  AppSession s;
  Crashed(s, journal.substr(0, journal.size() - 4));  // cut off
  s.form.RestoreJobJournal();
  EXPECT_TRUE(s.dialogs.questions.empty());
  EXPECT_TRUE(s.LogHas("***Job list journal ignored (not a complete text file): " + s.journal));
  EXPECT_FALSE(base::FileExists(s.journal));
  s.AddFile(AppClip("a.avi"));  // journalling goes on
  EXPECT_TRUE(base::FileExists(s.journal));
}

TEST(Journal, ASecondWindowLeavesTheFirstOnesJournalAlone) {
  AppSession s;
  s.AddFile(AppClip("a.avi"));
  const std::string before = fixtures::TempFolder::read(s.journal);
  {
    TMainWindowModel second(s.ini,
                            TMainWindowPaths{.DefaultOutputFolder = s.defaultOutput,
                                             .DefaultSnapshotFolder = s.defaultSnapshots,
                                             .JournalFile = s.journal},
                            s.options, TPlatform{s.dialogs, s.desktop, s.power, s.sound, s.progress});
    second.Start();
    second.RestoreJobJournal();
    EXPECT_TRUE(s.dialogs.questions.empty());
    EXPECT_EQ(second.jobList.Count(), 0);
    second.Close();
  }
  EXPECT_EQ(fixtures::TempFolder::read(s.journal), before);
  s.dialogs.questionAnswer = true;  // 清空 asks while jobs are unconverted
  s.form.clearButton.Click();       // the first window goes on journalling
  EXPECT_FALSE(base::FileExists(s.journal));
}

TEST(Journal, TheJournalFollowsEveryChangeOfTheList) {
  AppSession s;
  s.AddFiles({AppClip("a.avi"), AppClip("b.avi")});
  std::vector<TJob> rows;
  std::string error;
  const auto inputs = [&] {
    std::vector<std::string> names;
    EXPECT_EQ(ReadJobJournal(s.journal, rows, error), TJournalRead::jrRead) << error;
    for (const TJob& row : rows) names.push_back(base::ExtractFileName(row.InputFile));
    return names;
  };
  EXPECT_EQ(inputs(), (std::vector<std::string>{"app_b.avi", "app_a.avi"}));
  s.form.jobList.SetSelected(0);
  s.form.moveDownButton.Click();
  EXPECT_EQ(inputs(), (std::vector<std::string>{"app_a.avi", "app_b.avi"}));
  s.form.resolutionChooser.Select(2);
  inputs();
  EXPECT_EQ(rows[1].OptionIndexes, s.Cell(1, jcOptionIndexes));
  s.form.removeButton.Click();
  EXPECT_EQ(inputs().size(), 1u);
  s.dialogs.questionAnswer = true;  // 清空 asks while jobs are unconverted
  s.form.clearButton.Click();
  EXPECT_FALSE(base::FileExists(s.journal));
}

}  // namespace
}  // namespace app
