// The job list's journal as a user meets it: after a crash the next start offers the list back (inputs
// probed again, missing ones named in one message), after a normal close nothing is asked, and a
// damaged journal gives back what still reads and is kept aside.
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

// A crash leaves the part files of the jobs that were converting: the restore question names them and
// the next one offers to remove them, whether the list is restored or not.
TEST(Journal, PartFilesLeftByACrashAreNamedAndMayBeRemoved) {
  for (const bool yes : {false, true}) {
    SCOPED_TRACE(yes);
    std::string journal;
    std::string name;
    {
      AppSession old;
      old.AddFiles({AppClip("a.avi"), AppClip("b.avi")});
      name = old.form.Jobs[1].OutputName;
      journal = JournalLeftBy(old);
    }
    AppSession s;
    Crashed(s, journal);
    const std::string part = s.form.OutputFolder + "/" + name + ".part";
    std::ofstream(part) << "half a file";
    s.dialogs.questionAnswer = yes;
    s.form.RestoreJobJournal();
    ASSERT_EQ(s.dialogs.questions.size(), 2u);
    EXPECT_EQ(
        s.dialogs.questions[0],
        std::string(kQuestion) + "\n\n转换中断时留下了这些未完成的临时文件（不是完整的视频）：\n" + part);
    EXPECT_EQ(s.dialogs.questions[1], "提示|是否删除上次留下的未完成临时文件？\n" + part);
    EXPECT_EQ(base::FileExists(part), !yes);
    EXPECT_EQ(s.form.jobList.Count(), yes ? 2 : 0);
  }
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
    old.form.jobList.SetSelected(1);  // the rows stand in name order: app_a, app_b, gone
    old.SelectPreset(200);            // a change after the run: the row's settings are journalled again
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
  const std::vector<std::vector<std::string>> kept = {rowsBefore[0], rowsBefore[1]};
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

  // The restored jobs run as they were set: the one changed after its run waits, the finished one
  // converts again when the user selects it and says so.
  EXPECT_EQ(s.form.Jobs[1].State, TJobState::jsWaiting);
  std::vector<std::string> captions;
  s.form.CaptionChanged.Connect([&](const std::string& ACaption) { captions.push_back(ACaption); });
  s.form.jobList.SetSelectedRows(0, {1});
  s.form.startButton.Click();
  EXPECT_EQ(s.dialogs.questions.back(), "提示|选中的任务中有 1 个已经转换完成。是否重新转换它们？");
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

TEST(Journal, ADeclinedJournalIsDropped) {
  std::string journal;
  {
    AppSession old;
    old.AddFile(AppClip("a.avi"));
    journal = JournalLeftBy(old);
  }
  AppSession s;
  Crashed(s, journal);
  s.dialogs.questionAnswer = false;
  s.form.RestoreJobJournal();
  EXPECT_EQ(s.dialogs.questions.size(), 1u);
  EXPECT_TRUE(s.dialogs.informations.empty());
  EXPECT_EQ(s.form.jobList.Count(), 0);
  EXPECT_FALSE(base::FileExists(s.journal));
}

// The files beside the journal that hold a damaged one, set aside with a date in their names.
std::vector<std::string> DamagedJournals(const AppSession& AS) {
  std::vector<std::string> found;
  for (const auto& entry :
       std::filesystem::directory_iterator(std::filesystem::path(AS.journal).parent_path()))
    if (entry.path().filename().string().starts_with("joblist-damaged-")) found.push_back(entry.path());
  return found;
}

// A damaged journal: every job that reads is offered back, one box says what could not be restored and
// why (in Chinese) and where the damaged file was kept; nothing is deleted.
TEST(Journal, ADamagedJournalRestoresWhatReadsAndKeepsTheFileAside) {
  std::string journal;
  {
    AppSession old;
    old.AddFiles({AppClip("a.avi"), AppClip("b.avi"), AppClip("c.avi")});
    journal = JournalLeftBy(old);
  }
  std::string badByte = journal;
  const size_t second = badByte.find("input = ", badByte.find("input = ") + 1);
  badByte[second + 9] = '\xff';
  const struct {
    const char* what;
    std::string text;
    int rows;            // restored
    std::string cannot;  // what the box says could not be restored
  } cases[] = {
      {"one bad byte", badByte, 2, "第 2 个任务的记录已损坏"},
      {"cut off in the closing line", journal.substr(0, journal.size() - 4), 3,
       "文件在第 3 个任务之后被截断，其后的内容已丢失"},
      {"a wrong closing count", journal.substr(0, journal.rfind("end ")) + "end 4\n", 3,
       "文件末尾记录的任务数（4）与读到的任务数不符"},
      {"random bytes",
       std::string("\x7f"
                   "ELF\x02\x01\x01\0\0\xfe\xff",
                   12),
       0, "不是 Vornel 的任务列表记录文件"},
      {"another version", "Vornel job journal 9\n" + journal.substr(journal.find('\n') + 1), 0,
       "记录文件的版本 9 不是本程序能读取的版本"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    AppSession s;
    Crashed(s, c.text);
    s.dialogs.questionAnswer = true;
    s.form.RestoreJobJournal();
    EXPECT_EQ(s.dialogs.questions.size(), c.rows > 0 ? 1u : 0u);
    EXPECT_EQ(s.form.jobList.Count(), c.rows);
    const std::vector<std::string> kept = DamagedJournals(s);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(fixtures::TempFolder::read(kept[0]), c.text);  // the damaged file as it was
    ASSERT_EQ(s.dialogs.informations.size(), 1u);
    EXPECT_EQ(s.dialogs.informations[0], "提示|上次的任务列表记录已损坏，下列内容无法恢复：\n" + c.cannot +
                                             "\n\n损坏的记录文件已保留为：\n" + kept[0]);
    EXPECT_TRUE(s.LogHas("***Job list journal damaged, kept as " + kept[0]));
    // The journal holds this session's list again.
    std::vector<TJob> rows;
    std::string error;
    EXPECT_EQ(ReadJobJournal(s.journal, rows, error),
              c.rows > 0 ? TJournalRead::jrRead : TJournalRead::jrNone);
    EXPECT_EQ(rows.size(), static_cast<size_t>(c.rows));
    std::filesystem::remove(kept[0]);
  }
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
  EXPECT_EQ(inputs(), (std::vector<std::string>{"app_a.avi", "app_b.avi"}));
  s.form.jobList.SetSelected(0);
  s.form.moveDownButton.Click();
  EXPECT_EQ(inputs(), (std::vector<std::string>{"app_b.avi", "app_a.avi"}));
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
